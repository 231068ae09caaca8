// A connection owns its events: they are handled one at a time in arrival order, other connections
// go on meanwhile, and nothing of a released connection runs or stays behind.
#include "devtools/cdp/AutomationState.h"
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/Connection.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/EventQueue.h"
#include "tests/devtools/cdp/EventTestSupport.h"

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// The tail closes the string, auxData, context and params; EventText adds the last brace.
std::string ContextEvent(int id, const std::string& frameId)
{
    return EventText("Runtime.executionContextCreated",
                     R"({"context":{"id":)" + std::to_string(id) + R"(,"auxData":{"isDefault":true,"frameId":")" +
                         frameId + "\"}}}");
}

// The text goes in unescaped, so it must hold no quotes or backslashes.
std::string ConsoleEvent(const std::string& text)
{
    return EventText("Runtime.consoleAPICalled", R"({"type":"log","args":[{"type":"string","value":")" + text + "\"}]}");
}

// A gate an event handler waits at (boundedly) until the test opens it.
struct Gate {
    std::promise<void> open;
    // Made from the promise above, so the two members must stay in this order. Once the gate is
    // open, later passes go through without waiting.
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<bool> reached{false};

    void Pass()
    {
        // Set before the wait, so a test that sees it knows the handler is already inside and
        // holding its queue.
        reached = true;
        // The result is ignored: after 60 seconds the handler goes on even if the gate was never
        // opened, so a failed test cannot block its thread for good.
        opened.wait_for(std::chrono::seconds(60));
    }
};

class EventOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEventAutomation();
        // The order of opening fixes the browser's numbers: the first key is its connection 1, the
        // second its connection 2.
        first = OpenKey(browser, "A");
        second = OpenKey(browser, "B");
    }

    // Holds the connection's event queue in a console handler until the gate opens.
    void BlockQueue(ConnectionKey key, int connection, Gate& gate)
    {
        SetConsoleHandler(key, [&gate](auto&&...) { gate.Pass(); }, "block");
        browser.SendText(connection, ConsoleEvent("block"));
        // Events sent after this return are sure to queue up behind the waiting handler.
        ASSERT_TRUE(WaitUntil([&] { return gate.reached.load(); }));
    }

    FakeBrowser browser;
    ConnectionKey first = 0;
    ConnectionKey second = 0;
};

TEST_F(EventOrder, EventsOfAConnectionAreHandledInArrivalOrder)
{
    constexpr int kEvents = 200;
    std::atomic<int> stops{0};
    SetFrameStoppedHandler(first, [&](auto&&...) { ++stops; }, "t");
    for (int i = 1; i <= kEvents; ++i) {
        browser.SendText(1, ContextEvent(i, "F"));
        browser.SendText(1, EventText("Page.frameStartedLoading", R"({"frameId":"F"})"));
        browser.SendText(1, EventText("Page.frameStoppedLoading", R"({"frameId":"F"})"));
    }
    browser.SendText(1, EventText("Page.frameStartedLoading", R"({"frameId":"F"})"));
    // This stop for another frame marks the end of the input. It brings the count to 201 without
    // touching frame F, whose last event remains a start.
    browser.SendText(1, EventText("Page.frameStoppedLoading", R"({"frameId":"G"})"));
    ASSERT_TRUE(WaitUntil([&] { return stops.load() == kEvents + 1; }));

    const auto contexts = ExecutionContextsOf(first);
    // All 200 contexts belong to frame F, and each replaces the one before. Events handled out of
    // order could leave an older id than 200 in place.
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0].contextKey, std::to_string(kEvents) + "+-*/") << "the latest context wins";
    const auto states = FrameLoadStatesOf(first);
    // Frame G stopped without ever having started, and that alone creates no state, so only F is
    // listed.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FALSE(states[0].stopped) << "the last event of the frame was a start";
}

TEST_F(EventOrder, AnotherConnectionGoesOnWhileOneHandlesALongEvent)
{
    Gate gate;
    BlockQueue(first, 1, gate);
    browser.SendText(1, ContextEvent(1, "F"));
    browser.SendText(2, ContextEvent(2, "G"));
    EXPECT_TRUE(WaitUntil([&] { return ExecutionContextsOf(second).size() == 1u; }));
    // Holds whatever the timing, because the gate is still closed.
    EXPECT_TRUE(ExecutionContextsOf(first).empty()) << "queued behind the long event";
    gate.open.set_value();
    EXPECT_TRUE(WaitUntil([&] { return ExecutionContextsOf(first).size() == 1u; }));
}

TEST_F(EventOrder, AHandlerThatThrowsIsCountedAndTheQueueGoesOn)
{
    // The counter belongs to the class and not to one queue, so only its growth during this test
    // can be checked.
    const std::uint64_t failedBefore = EventQueue::FailedTaskCount();
    std::atomic<int> handled{0};
    SetConsoleHandler(
        first,
        [&](const std::string&, const std::string&, double, std::int64_t, const std::string& text, bool,
            const std::string&) {
            ++handled;
            if (text == "throw")
                throw std::runtime_error("handler");
        },
        "t");
    browser.SendText(1, ConsoleEvent("throw"));
    browser.SendText(1, ConsoleEvent("after"));
    // The second event is handled only after the throwing one is done with, so by then the failure
    // has been counted.
    EXPECT_TRUE(WaitUntil([&] { return handled.load() == 2; }));
    EXPECT_EQ(EventQueue::FailedTaskCount(), failedBefore + 1);
}

TEST_F(EventOrder, AnEventQueuedWhenItsConnectionIsReleasedFindsNothingToWriteInto)
{
    Gate gate;
    BlockQueue(first, 1, gate);
    browser.SendText(1, ContextEvent(1, "F"));
    browser.SendText(1, EventText("Page.frameStartedLoading", R"({"frameId":"F"})"));
    // Replies are read on the network side in socket order: once this call has its reply, both
    // events wait in the connection's queue.
    ASSERT_EQ(Call(first, R"({"method":"Marker"})", first).code, kCallReplied);
    // A weak pointer, because a shared one held by the test would itself keep the connection alive
    // and the check below could not succeed.
    std::weak_ptr<Connection> connection = ConnectionOf(first);
    ASSERT_FALSE(connection.expired());

    // Released while its handler still waits at the gate, with two events behind it. The state is
    // read only after the connection is gone, when neither event can run any more.
    ReleaseConnectionState(first);
    gate.open.set_value();
    EXPECT_TRUE(WaitUntil([&] { return connection.expired(); })) << "nothing keeps a released connection alive";
    EXPECT_TRUE(ExecutionContextsOf(first).empty());
    EXPECT_TRUE(FrameLoadStatesOf(first).empty());
}

TEST_F(EventOrder, AReplyIsMatchedOnItsOwnConnectionOnly)
{
    // Only the evaluate call on connection 1 stays unanswered, so that the test can supply its
    // reply by hand; the markers still get theirs.
    browser.SetResponder([](int connection, const std::string& command) {
        if (connection == 1 && FakeBrowser::MethodOf(command) == "Runtime.evaluate")
            return std::vector<std::string>{};
        return std::vector<std::string>{"{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) + ",\"result\":{}}"};
    });
    auto call = std::async(std::launch::async, [&] { return Call(first, R"({"method":"Runtime.evaluate"})", first); });
    ASSERT_TRUE(browser.WaitForReceived(1, HasCount(1)));
    const std::string id = std::to_string(FakeBrowser::IdOf(browser.Received(1).back()));

    // Carries the very id the first connection is waiting for, but arrives on the second. Were
    // replies matched by id alone, the waiting call would return this "stray" result.
    browser.SendText(2, "{\"id\":" + id + ",\"result\":{\"stray\":true}}");
    // The second connection's messages are handled in order: once this call has its reply, the
    // stray reply before it has been looked at.
    EXPECT_EQ(Call(second, R"({"method":"Marker"})", second).code, kCallReplied);
    browser.SendText(1, "{\"id\":" + id + ",\"result\":{\"own\":true}}");

    const CallResult result = call.get();
    EXPECT_EQ(result.code, kCallReplied);
    EXPECT_EQ(result.reply, "{\"id\":" + id + ",\"result\":{\"own\":true}}");
}

TEST_F(EventOrder, AConsoleHandlerMayCallIntoItsPage)
{
    std::promise<int> code;
    // The call is made from inside the event queue. If replies had to pass through that same
    // queue, the handler would wait for something behind itself and end without a reply. The
    // promise can be set only once, so the test sends a single console event.
    SetConsoleHandler(
        first,
        [&](auto&&...) { code.set_value(Call(first, R"({"method":"Runtime.evaluate"})", first).code); }, "t");
    browser.SendText(1, ConsoleEvent("hello"));
    auto answered = code.get_future();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(answered.get(), kCallReplied) << "its reply is read while the handler waits for it";
}

TEST_F(EventOrder, ADialogOpenedWhileAChildIsPreparedIsAnsweredOnceTheChildRuns)
{
    browser.SetResponder([](int, const std::string& command) {
        std::vector<std::string> answers;
        // The dialog event goes out ahead of the reply to the child's first command, so it arrives
        // while the attach event is still being handled.
        if (FakeBrowser::MethodOf(command) == "Page.enable" && FakeBrowser::SessionIdOf(command) == "S1")
            answers.push_back(EventText("Page.javascriptDialogOpening", R"({"message":"hi","type":"alert"})"));
        answers.push_back("{\"id\":" + std::to_string(FakeBrowser::IdOf(command)) + ",\"result\":{}}");
        return answers;
    });
    SetDialogOpeningHandler(
        first, [](std::string& answer, auto&&...) { answer = R"({"params":{"accept":true}})"; }, "t");
    browser.SendText(1, EventText("Target.attachedToTarget",
                                  R"({"sessionId":"S1","targetInfo":{"targetId":"T1","type":"iframe"},"waitingForDebugger":true})"));

    ASSERT_TRUE(browser.WaitForReceived(1, [](const std::vector<std::string>& received) {
        return !received.empty() && FakeBrowser::MethodOf(received.back()) == "Page.handleJavaScriptDialog";
    }));
    // The first four commands prepare the child, and the dialog's answer comes after them, because
    // its event waits in the queue until the attach event is finished.
    EXPECT_EQ(Methods(browser.Received(1)),
              (std::vector<std::string>{"Page.enable", "Runtime.enable", "Target.setAutoAttach",
                                        "Runtime.runIfWaitingForDebugger", "Page.handleJavaScriptDialog"}))
        << "every step of the child got its reply; none waited out its time-out";
}

TEST_F(EventOrder, AnEventOfAHundredKilobytesOfBracketsIsIgnored)
{
    // A parser that recursed once per bracket without a limit could exhaust the stack here. The
    // context event and the call that follow show that the connection still works.
    browser.SendText(1, R"({"method":"Runtime.executionContextCreated","params":)" + std::string(100 * 1024, '['));
    browser.SendText(1, ContextEvent(3, "F"));
    EXPECT_TRUE(WaitUntil([&] { return ExecutionContextsOf(first).size() == 1u; }));
    EXPECT_EQ(Call(first, R"({"method":"Marker"})", first).code, kCallReplied);
}

}  // namespace
