#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/SessionSettings.h"
#include "tests/devtools/cdp/EventTestSupport.h"

#include <atomic>
#include <thread>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;
using Clock = std::chrono::steady_clock;

namespace {

void Dispatch(ConnectionKey key, const std::string& method, const std::string& params, const std::string& session = "",
              std::uint64_t arrival = NextEventArrival())
{
    DispatchEvent(EventText(method, params, session), 0, key, arrival);
}

void Start(ConnectionKey key, const std::string& frameId, std::uint64_t arrival = NextEventArrival())
{
    Dispatch(key, "Page.frameStartedLoading", R"({"frameId":")" + frameId + "\"}", "", arrival);
}

void Stop(ConnectionKey key, const std::string& frameId, const std::string& session = "",
          std::uint64_t arrival = NextEventArrival())
{
    Dispatch(key, "Page.frameStoppedLoading", R"({"frameId":")" + frameId + "\"}", session, arrival);
}

void Context(ConnectionKey key, int id, const std::string& frameId, const std::string& session = "",
             bool isDefault = true)
{
    Dispatch(key, "Runtime.executionContextCreated",
             R"({"context":{"id":)" + std::to_string(id) + R"(,"auxData":{"isDefault":)" +
                 (isDefault ? "true" : "false") + R"(,"frameId":")" + frameId + "\"}}}",
             session);
}

class FrameEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEventAutomation();
        SetFrameStoppedHandler(
            key, [this](std::int64_t, const std::string& frameKey, const std::string& tag) {
                std::lock_guard guard(lock);
                stops.push_back(frameKey + "|" + tag);
            },
            "t");
    }

    std::vector<std::string> Stops()
    {
        std::lock_guard guard(lock);
        return stops;
    }

    ConnectionKey key = UnusedKey();
    std::mutex lock;
    std::vector<std::string> stops;
};

TEST_F(FrameEvents, AStopHandledBeforeItsStartWaitsForTheStart)
{
    const std::uint64_t startArrival = NextEventArrival();
    const std::uint64_t stopArrival = NextEventArrival();
    std::thread stop([&] { Stop(key, "F", "S", stopArrival); });
    // The stop has recorded its time and is now waiting for the frame's entry.
    ASSERT_TRUE(WaitUntil([&] { return !FrameStopTimesOf(key).empty(); }));
    EXPECT_TRUE(FrameLoadStatesOf(key).empty());
    Start(key, "F", startArrival);
    stop.join();
    const auto states = FrameLoadStatesOf(key);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].frameId, "F");
    EXPECT_TRUE(states[0].stopped);
    EXPECT_EQ(Stops(), std::vector<std::string>{"F+-*/S|t"});
}

TEST_F(FrameEvents, ASecondStopWaitsItsFullTriesAndLeavesTheFlagSet)
{
    Start(key, "F");
    Stop(key, "F");
    ASSERT_TRUE(FrameLoadStatesOf(key).at(0).stopped);
    const auto since = Clock::now();
    Stop(key, "F");
    EXPECT_GE(Clock::now() - since, std::chrono::milliseconds((kFrameStopTries - 1) * kFrameStopStepMs));
    EXPECT_TRUE(FrameLoadStatesOf(key).at(0).stopped);
    EXPECT_EQ(Stops(), (std::vector<std::string>{"F+-*/|t", "F+-*/|t"}));
    EXPECT_EQ(FrameStopTimesOf(key).size(), 1u);

    Start(key, "F");
    EXPECT_FALSE(FrameLoadStatesOf(key).at(0).stopped) << "a new load clears the flag again";
}

TEST_F(FrameEvents, AStopOfAnEarlierLoadLeavesTheNewLoadRunning)
{
    // The browser reports the stop of the page it had before the navigation started.
    const std::uint64_t staleStop = NextEventArrival();
    const auto since = Clock::now();
    std::thread stop([&] { Stop(key, "F", "", staleStop); });
    ASSERT_TRUE(WaitUntil([&] { return !FrameStopTimesOf(key).empty(); }));
    Start(key, "F");
    stop.join();
    EXPECT_LT(Clock::now() - since, std::chrono::milliseconds((kFrameStopTries - 1) * kFrameStopStepMs))
        << "it gives up as soon as the newer start is known";
    EXPECT_FALSE(FrameLoadStatesOf(key).at(0).stopped);

    // A start handled after the later stop of its own load keeps the load stopped.
    const std::uint64_t start = NextEventArrival();
    Stop(key, "F");
    Start(key, "F", start);
    EXPECT_TRUE(FrameLoadStatesOf(key).at(0).stopped);
}

TEST_F(FrameEvents, FrameStopTimesForgetOldEntriesOfEveryConnection)
{
    const ConnectionKey other = UnusedKey();
    RecordFrameStop(key, "A+-*/", 1000);
    RecordFrameStop(other, "B+-*/", 2000);
    RecordFrameStop(key, "C+-*/", 1000 + kFrameStopTimeLifeMs + 1);
    ASSERT_EQ(FrameStopTimesOf(key).size(), 1u);
    EXPECT_EQ(FrameStopTimesOf(key)[0].frameKey, "C+-*/");
    EXPECT_EQ(FrameStopTimesOf(other).size(), 1u);
    RecordFrameStop(key, "C+-*/", 5000 + kFrameStopTimeLifeMs);
    EXPECT_EQ(FrameStopTimesOf(key)[0].time, 5000 + kFrameStopTimeLifeMs);
}

TEST_F(FrameEvents, AFrameKeepsOnlyItsLatestDefaultContext)
{
    Context(key, 2, "F");
    Context(key, 5, "F");
    Context(key, 9, "F", "", false);
    Context(key, 1, "G", "S");
    const auto contexts = ExecutionContextsOf(key);
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[0].contextKey, "5+-*/");
    EXPECT_EQ(contexts[0].frameKey, "F+-*/");
    EXPECT_EQ(contexts[1].contextKey, "1+-*/S");
    EXPECT_EQ(contexts[1].frameKey, "G+-*/S");
}

TEST_F(FrameEvents, UnknownEventsAndBrokenTextsChangeNothing)
{
    DispatchEvent("not json", 0, key);
    DispatchEvent("[1,2]", 0, key);
    DispatchEvent(R"({"method":"Page.frameStartedLoadingX","params":{"frameId":"F"}})", 0, key);
    DispatchEvent(R"({"method":"Page.lifecycleEvent","params":{"frameId":"F"}})", 0, key);
    DispatchEvent(R"({"params":{"frameId":"F"}})", 0, key);
    EXPECT_TRUE(FrameLoadStatesOf(key).empty());
    EXPECT_TRUE(ExecutionContextsOf(key).empty());
}

TEST_F(FrameEvents, ADestroyedTargetLeavesNothingOfItsFrameBehind)
{
    Start(key, "OOPIF");
    Start(key, "main");
    Context(key, 1, "OOPIF", "S1");
    Context(key, 3, "main");
    Breakpoint breakpoint;
    breakpoint.breakpointId = "b1";
    breakpoint.connectionKey = key;
    breakpoint.sessionId = "S1";
    RecordBreakpoint(breakpoint);
    SessionSetting script;
    script.kind = kNewDocumentScript;
    script.connectionKey = key;
    script.sessionId = "S1";
    script.targetId = "OOPIF";
    RecordSessionSetting(script);
    script.sessionId.clear();
    script.targetId.clear();
    script.texts[0] = "page script";
    RecordSessionSetting(script);

    Dispatch(key, "Target.targetDestroyed", R"({"targetId":"OOPIF"})");

    ASSERT_EQ(FrameLoadStatesOf(key).size(), 1u);
    EXPECT_EQ(FrameLoadStatesOf(key)[0].frameId, "main");
    ASSERT_EQ(ExecutionContextsOf(key).size(), 1u);
    EXPECT_EQ(ExecutionContextsOf(key)[0].frameKey, "main+-*/");
    EXPECT_TRUE(BreakpointsOf(key).empty());
    ASSERT_EQ(SessionSettingsOf(key).size(), 1u);
    EXPECT_EQ(SessionSettingsOf(key)[0].texts[0], "page script");
}

TEST_F(FrameEvents, ReleasingAConnectionForgetsItsEntriesOnly)
{
    const ConnectionKey other = UnusedKey();
    for (ConnectionKey k : {key, other}) {
        Start(k, "F");
        Context(k, 1, "F");
        RecordFrameStop(k, "F+-*/", MillisecondClock());
        SessionSetting setting;
        setting.kind = kCpuThrottling;
        setting.connectionKey = k;
        RecordSessionSetting(setting);
        SetConsoleHandler(k, [](auto&&...) {}, "t");
    }
    ReleaseConnectionState(key);
    EXPECT_TRUE(FrameLoadStatesOf(key).empty());
    EXPECT_TRUE(ExecutionContextsOf(key).empty());
    EXPECT_TRUE(FrameStopTimesOf(key).empty());
    EXPECT_TRUE(SessionSettingsOf(key).empty());
    EXPECT_FALSE(FindConsoleHandler(key));
    EXPECT_FALSE(FindFrameStoppedHandler(key));
    EXPECT_EQ(FrameLoadStatesOf(other).size(), 1u);
    EXPECT_EQ(ExecutionContextsOf(other).size(), 1u);
    EXPECT_EQ(SessionSettingsOf(other).size(), 1u);
    EXPECT_TRUE(FindConsoleHandler(other));
}

}  // namespace
