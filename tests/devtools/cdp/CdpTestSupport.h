#pragma once

#include "devtools/cdp/Automation.h"
#include "devtools/cdp/CdpConnection.h"
#include "tests/devtools/support/FakeBrowser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace korvex::devtools::testing {

// Every test binary sets the layer up once with small thread counts and its own reply time-out.
inline void StartAutomation(int replyTimeoutMs, bool debuggerOff = false)
{
    AutomationSettings settings;
    settings.debuggerOff = debuggerOff;
    settings.replyTimeoutMs = replyTimeoutMs;
    settings.poolThreads = 4;
    settings.agentWorkers = 3;
    InitAutomation(settings);
}

inline std::string PagePath(const std::string& targetId)
{
    return "/devtools/page/" + targetId;
}

// Opens the connection of target `targetId` on the fake browser.
inline ConnectionRef OpenPage(const FakeBrowser& browser, const std::string& targetId = "T1")
{
    const std::string url = "ws://127.0.0.1:" + std::to_string(browser.Port()) + PagePath(targetId);
    const ConnectionId id = OpenConnection("127.0.0.1", browser.Port(), PagePath(targetId), url);
    return ConnectionRef{id, id};
}

// Waits (generously bounded) until `ready` holds.
template <typename Predicate>
bool WaitUntil(Predicate ready, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline auto HasCount(std::size_t count)
{
    return [count](const std::vector<std::string>& received) { return received.size() >= count; };
}

}  // namespace korvex::devtools::testing
