/*
 * Helpers shared by the event tests. They start the automation with a common reply time-out, open
 * connections by target, build event texts and pick methods or params out of the commands a fake
 * browser received. Events are joined from plain strings, so callers must pass params that are
 * already valid JSON.
 */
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
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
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

// The "params" of the first command with that method, as compact JSON.
inline std::string ParamsOf(const std::vector<std::string>& commands, const std::string& method)
{
    for (const auto& command : commands) {
        if (FakeBrowser::MethodOf(command) != method)
            continue;
        const std::size_t start = command.find("\"params\":");
        if (start == std::string::npos)
            return "(no params)";
        int depth = 0;
        // Starts behind the nine characters of the key and stops at the brace that brings the
        // depth back to zero. In {"params":{"a":1}} start is 1 and the closing brace is at 16,
        // giving 16 - 1 - 8 = 7 characters. Braces inside strings count as well.
        for (std::size_t i = start + 9; i < command.size(); ++i) {
            depth += command[i] == '{' ? 1 : command[i] == '}' ? -1 : 0;
            if (depth == 0)
                return command.substr(start + 9, i - start - 8);
        }
    }
    return "(not sent)";
}

}  // namespace korvex::devtools::testing
