#pragma once

#include "tests/devtools/cdp/CdpTestSupport.h"

#include <string>

namespace korvex::devtools::testing {

inline constexpr int kEventReplyTimeoutMs = 2000;

inline void StartEventAutomation()
{
    StartAutomation(kEventReplyTimeoutMs, true);
}

// The key of a fresh connection to target `targetId` of the fake browser.
inline ConnectionKey OpenKey(const FakeBrowser& browser, const std::string& targetId)
{
    const ConnectionKey key = OpenPage(browser, targetId).connectionKey;
    EXPECT_GT(key, 0);
    return key;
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
