#include "app/engine/SearchEvents.h"

namespace korvex::engine {

std::string LostPageText(const LostPage& lost)
{
    const std::string where = lost.page > 0 ? " 第 " + std::to_string(lost.page) + " 页" : std::string(" 地点");
    return "“" + lost.keyword + "”" + where + "：" + lost.reason;
}

}  // namespace korvex::engine
