/*
 * Checks that replies reach the call that asked when many threads share one connection. Each call
 * evaluates a unique expression, the fake browser echoes it under the call's id, and the caller
 * looks for its own expression in the reply. One test holds the replies back and reverses them,
 * the other sends a steady load. Both end by checking that no call is left pending.
 */
#include "devtools/cdp/AutomationState.h"
#include "tests/devtools/cdp/CdpTestSupport.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

std::string Expression(const std::string& command)
{
    rapidjson::Document document;
    document.Parse(command.c_str());
    // A command without "params" gives an empty text; one that has them must carry a string
    // "expression".
    return document.IsObject() && document.HasMember("params") ? document["params"]["expression"].GetString() : "";
}

std::string EchoReply(const std::string& command)
{
    return "{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) + ",\"result\":{\"echo\":\"" + Expression(command) +
           "\"}}";
}

using ConcurrentCalls = FakePageTest;

TEST_F(ConcurrentCalls, MoreCallsThanPooledEventsWaitAtOnce)
{
    // The browser answers only once every call is waiting, last one first.
    constexpr int kCalls = 40;
    std::mutex lock;
    std::vector<std::string> held;
    browser.SetResponder([&](int, const std::string& command) {
        std::lock_guard guard(lock);
        held.push_back(command);
        // The first 39 commands get nothing; the 40th releases 40 replies at once. If calls were
        // sent one after another, the first would time out here.
        if (held.size() < kCalls)
            return std::vector<std::string>{};
        std::vector<std::string> replies;
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            replies.push_back(EchoReply(*it));
        return replies;
    });
    std::vector<std::thread> threads;
    std::vector<CallResult> results(kCalls);
    // The results vector has its full size beforehand and each thread writes only its own slot, so
    // no lock is needed. The index is captured by value because the loop goes on changing it.
    for (int i = 0; i < kCalls; ++i)
        threads.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = Evaluate(page, "e" + std::to_string(i)); });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)].code, kCallReplied) << i;
        // The closing quote matters: without it "e1" would also match the reply meant for "e10".
        EXPECT_NE(results[static_cast<std::size_t>(i)].reply.find("\"echo\":\"e" + std::to_string(i) + "\""),
                  std::string::npos);
    }
    EXPECT_EQ(PendingCallCount(), 0u);
}

TEST_F(ConcurrentCalls, ManyThreadsGetTheirOwnRepliesOnly)
{
    browser.SetResponder([](int, const std::string& command) { return std::vector<std::string>{EchoReply(command)}; });
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 150;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                const std::string expression = "t" + std::to_string(t) + "c" + std::to_string(i);
                const CallResult result = Evaluate(page, expression);
                if (result.code != kCallReplied || result.reply.find("\"echo\":\"" + expression + "\"") == std::string::npos)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // 8 threads with 150 calls each make 1200 messages, so no call was sent twice or lost.
    EXPECT_EQ(browser.Received(1).size(), static_cast<std::size_t>(kThreads * kCallsEach));
    EXPECT_EQ(PendingCallCount(), 0u);
}

}  // namespace
