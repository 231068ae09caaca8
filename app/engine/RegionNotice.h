#pragma once

#include "app/engine/RegionSource.h"

#include <string>

namespace korvex::engine {

// What the user is told when region lookups keep failing, with the last one's cause:
// "视频 7001：连续 3 个评论者的主页没有读出地区（主页返回 HTTP 404），采集继续；…".
std::string RegionsFailingText(const std::string& videoId, const RegionAnswer& lastFailure);

// The cause of a failed lookup in the user's words: "主页未在 60 秒内加载完成", "主页返回 HTTP 404", …
std::string LookupFailureWords(const RegionAnswer& answer);

}  // namespace korvex::engine
