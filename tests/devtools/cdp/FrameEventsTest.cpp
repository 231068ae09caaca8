/*
 * Feeds event texts straight into the dispatcher and then reads the per-connection lists of load
 * states, stop times, execution contexts, breakpoints and session settings. The fixture opens one
 * connection and installs a frame-stopped handler that collects what is reported. Small helpers
 * build the event texts, so a test reads as a sequence of starts, stops and contexts. Some tests
 * write entries directly where they need chosen times or sessions, then check what a destroyed
 * target or a released connection leaves behind.
 */
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/EventHandlers.h"
#include "devtools/cdp/SessionSettings.h"
#include "tests/devtools/cdp/EventTestSupport.h"

#include <mutex>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// Hands the text to the dispatcher without the fake browser sending it, so results can be checked
// as soon as this returns. The key serves as both number arguments of DispatchEvent.
void Dispatch(ConnectionKey key, const std::string& method, const std::string& params, const std::string& session = "")
{
    DispatchEvent(EventText(method, params, session), key, key);
}

void Start(ConnectionKey key, const std::string& frameId)
{
    Dispatch(key, "Page.frameStartedLoading", R"({"frameId":")" + frameId + "\"}");
}

void Stop(ConnectionKey key, const std::string& frameId, const std::string& session = "")
{
    Dispatch(key, "Page.frameStoppedLoading", R"({"frameId":")" + frameId + "\"}", session);
}

// With isDefault false the event describes an extra context of the frame, which must not replace
// the default one.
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
        key = OpenKey(browser, "A");
        // The tag "t" is given at registration and comes back with each report, so a recorded stop
        // reads as frame key, bar, tag.
        SetFrameStoppedHandler(
            key, [this](std::int64_t, const std::string& frameKey, const std::string& tag) {
                std::lock_guard guard(lock);
                stops.push_back(frameKey + "|" + tag);
            },
            "t");
    }

    // Returns a copy made under the lock, so the caller can compare it without holding the lock.
    std::vector<std::string> Stops()
    {
        std::lock_guard guard(lock);
        return stops;
    }

    FakeBrowser browser;
    ConnectionKey key = 0;
    std::mutex lock;
    std::vector<std::string> stops;
};

TEST_F(FrameEvents, AStartClearsTheFlagOfItsFrameAndAStopSetsIt)
{
    Start(key, "F");
    EXPECT_FALSE(FrameLoadStatesOf(key).at(0).stopped);
    Stop(key, "F");
    ASSERT_TRUE(FrameLoadStatesOf(key).at(0).stopped);
    // A second stop without a start in between leaves the flag set and is reported again.
    Stop(key, "F");
    EXPECT_TRUE(FrameLoadStatesOf(key).at(0).stopped);
    EXPECT_EQ(Stops(), (std::vector<std::string>{"F+-*/|t", "F+-*/|t"}));
    // Two stops of one frame share a single time entry, although the handler was told twice.
    EXPECT_EQ(FrameStopTimesOf(key).size(), 1u);

    Start(key, "F");
    EXPECT_FALSE(FrameLoadStatesOf(key).at(0).stopped) << "a new load clears the flag again";
    EXPECT_EQ(FrameLoadStatesOf(key).size(), 1u);
}

TEST_F(FrameEvents, AStopOfAFrameWhoseStartWasNotSeenMakesNoLoadState)
{
    Stop(key, "F", "S");
    // Only a start creates a load state. The stop still records its time and is still reported.
    EXPECT_TRUE(FrameLoadStatesOf(key).empty());
    ASSERT_EQ(FrameStopTimesOf(key).size(), 1u);
    EXPECT_EQ(FrameStopTimesOf(key)[0].frameKey, "F+-*/S");
    EXPECT_EQ(Stops(), std::vector<std::string>{"F+-*/S|t"});
}

TEST_F(FrameEvents, FrameStopTimesForgetOldEntriesOfTheirConnection)
{
    const ConnectionKey other = OpenKey(browser, "B");
    RecordFrameStop(key, "A+-*/", 1000);
    RecordFrameStop(other, "B+-*/", 2000);
    // This stop comes kFrameStopTimeLifeMs + 1 after the one at 1000, just past the allowed age,
    // so recording it drops the entry of frame A.
    RecordFrameStop(key, "C+-*/", 1000 + kFrameStopTimeLifeMs + 1);
    ASSERT_EQ(FrameStopTimesOf(key).size(), 1u);
    EXPECT_EQ(FrameStopTimesOf(key)[0].frameKey, "C+-*/");
    EXPECT_EQ(FrameStopTimesOf(other).size(), 1u);
    RecordFrameStop(key, "C+-*/", 5000 + kFrameStopTimeLifeMs);
    // Recording the same frame key again leaves its entry with the newer time.
    EXPECT_EQ(FrameStopTimesOf(key)[0].time, 5000 + kFrameStopTimeLifeMs);
}

TEST_F(FrameEvents, AFrameKeepsOnlyItsLatestDefaultContext)
{
    Context(key, 2, "F");
    Context(key, 5, "F");
    // A context that is not the default one is ignored, so 9 does not take the place of 5.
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
    // The five texts are no JSON, an array instead of an object, a known method name with one
    // letter too many, a method that has no effect on these lists, and an object without a method.
    DispatchEvent("not json", key, key);
    DispatchEvent("[1,2]", key, key);
    DispatchEvent(R"({"method":"Page.frameStartedLoadingX","params":{"frameId":"F"}})", key, key);
    DispatchEvent(R"({"method":"Page.lifecycleEvent","params":{"frameId":"F"}})", key, key);
    DispatchEvent(R"({"params":{"frameId":"F"}})", key, key);
    EXPECT_TRUE(FrameLoadStatesOf(key).empty());
    EXPECT_TRUE(ExecutionContextsOf(key).empty());
}

TEST_F(FrameEvents, ADestroyedTargetLeavesNothingOfItsFrameBehind)
{
    // The target destroyed below has the id "OOPIF", the same as this frame's id, and that links
    // the two.
    Start(key, "OOPIF");
    Start(key, "main");
    Context(key, 1, "OOPIF", "S1");
    Context(key, 3, "main");
    Breakpoint breakpoint;
    breakpoint.breakpointId = "b1";
    breakpoint.connectionKey = key;
    // The breakpoint carries no target id, so its session S1 is all that ties it to the destroyed
    // target.
    breakpoint.sessionId = "S1";
    RecordBreakpoint(breakpoint);
    SessionSetting script;
    script.kind = kNewDocumentScript;
    script.connectionKey = key;
    script.sessionId = "S1";
    script.targetId = "OOPIF";
    RecordSessionSetting(script);
    // With session and target cleared, the same record becomes a setting of the page itself, which
    // has to outlive the child target.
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
    // Two settings were recorded, and the one that is left is the page's own script.
    ASSERT_EQ(SessionSettingsOf(key).size(), 1u);
    EXPECT_EQ(SessionSettingsOf(key)[0].texts[0], "page script");
}

TEST_F(FrameEvents, ReleasingAConnectionForgetsItsEntriesOnly)
{
    const ConnectionKey other = OpenKey(browser, "B");
    // Both connections get the same entries under the same frame id, so only the connection key
    // can tell them apart during the release.
    for (ConnectionKey k : {key, other}) {
        Start(k, "F");
        Context(k, 1, "F");
        RecordFrameStop(k, "F+-*/", MillisecondClock());
        SessionSetting setting;
        setting.kind = kCpuThrottling;
        setting.connectionKey = k;
        RecordSessionSetting(setting);
        // The generic lambda takes whatever arguments the handler type has, because only its
        // presence is checked.
        SetConsoleHandler(k, [](auto&&...) {}, "t");
    }
    ReleaseConnectionState(key);
    EXPECT_TRUE(FrameLoadStatesOf(key).empty());
    EXPECT_TRUE(ExecutionContextsOf(key).empty());
    EXPECT_TRUE(FrameStopTimesOf(key).empty());
    EXPECT_TRUE(SessionSettingsOf(key).empty());
    EXPECT_FALSE(FindConsoleHandler(key));
    // This handler was installed by the fixture for the first connection, so handlers go with the
    // lists on release.
    EXPECT_FALSE(FindFrameStoppedHandler(key));
    EXPECT_EQ(FrameLoadStatesOf(other).size(), 1u);
    EXPECT_EQ(ExecutionContextsOf(other).size(), 1u);
    EXPECT_EQ(SessionSettingsOf(other).size(), 1u);
    EXPECT_TRUE(FindConsoleHandler(other));
}

}  // namespace
