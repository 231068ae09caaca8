/*
 * Has a fake browser answer calls in unusual ways and checks what the caller gets back. The
 * responder set by each test decides the answer from the command's id and text: in fragments, very
 * large, malformed, or addressed to a call that does not exist. Where a call ends without a usable
 * answer, the count of pending calls must return to zero. The last test sends events instead and
 * uses their arrival order to show that one was dropped.
 */
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/EventHandlers.h"
#include "tests/devtools/cdp/CdpTestSupport.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

std::string Id(const std::string& command)
{
    return std::to_string(FakeBrowser::IdOf(command));
}

using Replies = FakePageTest;

TEST_F(Replies, AFragmentedReplyArrivesWhole)
{
    browser.SetResponder([this](int connection, const std::string& command) {
        // The first fragment ends before the first comma, so the id can be read only after the
        // pieces are joined. The responder sends the message itself and therefore returns nothing
        // more.
        browser.SendFragmented(connection, {"{\"id\":" + Id(command), ",\"result\":{\"value\"", ":\"joined\"}}"});
        return std::vector<std::string>{};
    });
    const CallResult result = Evaluate(page, "x");
    EXPECT_EQ(result.code, kCallReplied);
    // The test does not know the id its call was given, so it takes the id from the reply and
    // checks the text around it.
    EXPECT_EQ(result.reply, R"({"id":)" + std::to_string(FakeBrowser::IdOf(result.reply)) +
                                R"(,"result":{"value":"joined"}})");
}

TEST_F(Replies, ATwentyMegabyteReplyArrivesWhole)
{
    // Shared with the browser's thread, which may still be sending it when a slow run's call ends.
    const auto value = std::make_shared<const std::string>(20 * 1024 * 1024, 'v');
    browser.SetResponder([value](int, const std::string& command) {
        return std::vector<std::string>{"{\"id\":" + Id(command) + ",\"result\":{\"value\":\"" + *value + "\"}}"};
    });
    // The lambda ends the life of the timeout object together with the call, so the checks below
    // run under the normal setting.
    const CallResult result = [&] {
        const GenerousReplyTimeout generous;
        return Evaluate(page, "big");
    }();
    ASSERT_EQ(result.code, kCallReplied);
    // The fixed text around the value is 29 characters long, 6 before the id, 20 between id and
    // value and 3 at the end, and the digits of the id come on top.
    EXPECT_EQ(result.reply.size(), value->size() + 30 + Id(result.reply).size() - 1);
    EXPECT_NE(result.reply.find(*value), std::string::npos);
}

TEST_F(Replies, MalformedRepliesAreDiscardedAndTheirCallsEndWithoutReply)
{
    // {"id":N} has no comma in its head; an error without id names no call. An error that does
    // carry an id is parsed and reaches its call.
    browser.SetResponder([](int, const std::string& command) {
        const std::string id = Id(command);
        if (command.find("noComma") != std::string::npos)
            return std::vector<std::string>{"{\"id\":" + id + "}"};
        if (command.find("errorWithoutId") != std::string::npos)
            return std::vector<std::string>{R"({"error":{"code":-32700,"message":"Message must be a valid JSON"}})"};
        return std::vector<std::string>{R"({"error":{"code":-32601,"message":"'X' wasn't found"},"id":)" + id + "}"};
    });
    // The calls overlap, so the error without id can arrive while others are waiting, and it must
    // not be handed to one of them.
    auto noComma = std::async(std::launch::async, [&] { return Evaluate(page, "noComma"); });
    auto errorWithoutId = std::async(std::launch::async, [&] { return Evaluate(page, "errorWithoutId"); });
    const CallResult errorWithId = Evaluate(page, "errorWithId");
    EXPECT_EQ(errorWithId.code, kCallReplied);
    EXPECT_EQ(errorWithId.reply.rfind("{\"error\":", 0), 0u);
    // get() blocks until the call has given up waiting, as its answer was thrown away.
    EXPECT_EQ(noComma.get().code, kCallNoReply);
    const CallResult second = errorWithoutId.get();
    EXPECT_EQ(second.code, kCallNoReply);
    EXPECT_TRUE(second.reply.empty());
    EXPECT_EQ(PendingCallCount(), 0u);
}

TEST_F(Replies, AReplyNobodyWaitsForIsDiscarded)
{
    browser.SetResponder([](int, const std::string& command) {
        // The stray reply comes first, so the call succeeds only if that reply is skipped without
        // disturbing the one behind it.
        return std::vector<std::string>{R"({"id":2000000000,"result":{}})",
                                        "{\"id\":" + Id(command) + ",\"result\":{\"mine\":true}}"};
    });
    const CallResult result = Evaluate(page, "1");
    EXPECT_EQ(result.code, kCallReplied);
    EXPECT_NE(result.reply.find("mine"), std::string::npos);
    EXPECT_EQ(PendingCallCount(), 0u);
}

TEST_F(Replies, AnEventWhoseMethodLiesBeyondTheHeadIsDropped)
{
    // A connection's events are handled one at a time in arrival order, so once the second has
    // been handled the first has been looked at too.
    std::mutex lock;
    std::vector<std::string> texts;
    SetConsoleHandler(
        page.connectionKey,
        [&](const std::string&, const std::string&, double, std::int64_t, const std::string& text, bool,
            const std::string&) {
            std::lock_guard guard(lock);
            texts.push_back(text);
        },
        "tag");
    // The params stand before the method here, which moves the method name out of the part that is
    // looked at.
    browser.SendText(1, R"({"params":{"type":"log","args":[{"type":"string","value":"late"}]},"method":"Runtime.consoleAPICalled"})");
    browser.SendText(1, R"({"method":"Runtime.consoleAPICalled","params":{"type":"log","args":[{"type":"string","value":"head"}]}})");
    // The handler may run on another thread, so the list is read under the lock. The lock is
    // released between checks, or the handler could never add its text.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard guard(lock);
        return !texts.empty();
    }));
    std::lock_guard guard(lock);
    EXPECT_EQ(texts, std::vector<std::string>{"head"});
}

}  // namespace
