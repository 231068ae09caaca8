#pragma once

#include "tests/devtools/cdp/CdpTestSupport.h"

#include <string>

namespace korvex::devtools::testing {

inline constexpr int kEventReplyTimeoutMs = 2000;

inline void StartEventAutomation()
{
    StartAutomation(kEventReplyTimeoutMs, true);
}

// Keys of connections that do not exist: the lists do not care, and nothing is sent for them.
inline ConnectionKey UnusedKey()
{
    static std::atomic<ConnectionKey> next{900000000};
    return ++next;
}

inline std::string EventText(const std::string& method, const std::string& params, const std::string& sessionId = "")
{
    std::string text = "{\"method\":\"" + method + "\",\"params\":" + params;
    if (!sessionId.empty())
        text += ",\"sessionId\":\"" + sessionId + "\"";
    return text + "}";
}

inline std::vector<std::string> Methods(const std::vector<std::string>& commands)
{
    std::vector<std::string> methods;
    for (const auto& command : commands)
        methods.push_back(FakeBrowser::MethodOf(command));
    return methods;
}

}  // namespace korvex::devtools::testing
