#pragma once

#include "devtools/cdp/Automation.h"
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpConnection.h"
#include "tests/devtools/support/FakeBrowser.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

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

// Gives the calls made while it lives a reply time-out that no machine misses, for large work whose
// pace depends on the machine (a slow sanitised run on a busy machine); its end restores the test
// binary's own time-out.
class GenerousReplyTimeout {
public:
    static constexpr int kMs = 10 * 60 * 1000;

    GenerousReplyTimeout() : saved_(Automation()->replyTimeoutMs.exchange(kMs)) {}
    ~GenerousReplyTimeout() { Automation()->replyTimeoutMs = saved_; }
    GenerousReplyTimeout(const GenerousReplyTimeout&) = delete;
    GenerousReplyTimeout& operator=(const GenerousReplyTimeout&) = delete;

private:
    int saved_;
};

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

// Runtime.evaluate of `expression` on the page; the expression goes into the JSON text as it is.
inline CallResult Evaluate(const ConnectionRef& page, const std::string& expression)
{
    return Call(page.connectionId, R"({"method":"Runtime.evaluate","params":{"expression":")" + expression + "\"}}",
                page.connectionKey);
}

inline auto HasCount(std::size_t count)
{
    return [count](const std::vector<std::string>& received) { return received.size() >= count; };
}

// The layer started and one page of a fake browser open; what the browser answers is the test's.
class FakePageTest : public ::testing::Test {
protected:
    static constexpr int kReplyTimeoutMs = 4000;

    void SetUp() override
    {
        StartAutomation(kReplyTimeoutMs);
        page = OpenPage(browser);
        ASSERT_GT(page.connectionId, 0);
    }

    FakeBrowser browser;
    ConnectionRef page;
};

}  // namespace korvex::devtools::testing
