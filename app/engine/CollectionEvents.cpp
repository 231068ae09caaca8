#include "app/engine/CollectionEvents.h"

namespace korvex::engine {

std::string CollectionFailureText(const std::string& videoId, const CollectionEnd& end)
{
    return "视频 " + videoId + " 第 " + std::to_string(end.failedPage) + " 页：" + end.cause;
}

}  // namespace korvex::engine
