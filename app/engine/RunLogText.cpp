#include "app/engine/RunLogText.h"

#include <cstdio>

namespace korvex::engine {

std::string Counted(long long count, const std::string& singular)
{
    return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

std::string SecondsText(std::chrono::steady_clock::duration taken)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(taken).count());
    return text;
}

}  // namespace korvex::engine
