/*
 * Puts failed region lookups into words for the user, either one cause alone or the notice about
 * several failures in a row, which quotes the last cause.
 */
#include "app/engine/RegionNotice.h"

#include "app/engine/CommentCollection.h"

namespace korvex::engine {

std::string LookupFailureWords(const RegionAnswer& answer)
{
    // There is no default, so a compiler can warn about a new enumerator left out here; None falls
    // through to an empty text.
    switch (answer.failure) {
    case LookupFailure::NotLoaded: return "主页未能及时加载完成";
    case LookupFailure::NavigationRefused: return "浏览器无法打开主页" + (answer.cause.empty() ? "" : "：" + answer.cause);
    case LookupFailure::OtherDocument: return "浏览器显示的不是所要的主页";
    case LookupFailure::HttpStatus: return "主页返回 " + answer.cause;
    case LookupFailure::Unreadable: return "主页无法按地区选择器（RegionSelector）查找";
    case LookupFailure::BrowserLost: return "浏览器已关闭或无响应";
    case LookupFailure::Stopped: return "已停止";
    case LookupFailure::None: break;
    }
    return {};
}

std::string RegionsFailingText(const std::string& videoId, const RegionAnswer& lastFailure)
{
    // The count comes from the collection's own threshold, so the notice stays true when that
    // changes.
    return "视频 " + videoId + "：连续 " + std::to_string(CommentCollection::kFailuresToTell) +
           " 个评论者的主页没有读出地区（" + LookupFailureWords(lastFailure) +
           "），采集继续；查询失败的地区之后可以重新查询";
}

}  // namespace korvex::engine
