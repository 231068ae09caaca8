#pragma once

#include <QString>

#include <ctime>

namespace korvex::test {

// A service time as the lists show it when the tests run with TZ=UTC.
inline QString UtcText(long long seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return QString::fromLatin1(text);
}

}  // namespace korvex::test
