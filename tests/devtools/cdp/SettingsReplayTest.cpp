/*
 * Records settings for a page, replays them to a child session and compares the commands the fake
 * browser receives. The responder answers two methods with identifiers of their own, so the tests
 * can also check what the replay stores from those replies. Replay order, the exact params and the
 * handling of values that were left out are covered first. The last test replays to two children
 * in turn and makes sure that entries made for one child are not sent to the next.
 */
#include "devtools/cdp/CdpEventDispatcher.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/SessionSettings.h"
#include "tests/devtools/cdp/EventTestSupport.h"

#include <map>

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

// Fills one general record. What the texts, numbers and flag mean depends on the kind, so their
// order in each call below matters.
SessionSetting Setting(int kind, ConnectionKey key, std::vector<std::string> texts = {}, std::vector<double> numbers = {},
                       bool flag = false)
{
    SessionSetting setting;
    setting.kind = kind;
    setting.connectionKey = key;
    // Stops at the shorter of the two, so surplus texts are dropped and places without a text keep
    // their default.
    for (std::size_t i = 0; i < texts.size() && i < setting.texts.size(); ++i)
        setting.texts[i] = texts[i];
    setting.numbers = std::move(numbers);
    setting.flag = flag;
    return setting;
}

class SettingsReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartEventAutomation();
        browser.SetResponder([](int, const std::string& command) {
            const std::string id = std::to_string(FakeBrowser::IdOf(command));
            const std::string method = FakeBrowser::MethodOf(command);
            std::string result = "{}";
            if (method == "Page.addScriptToEvaluateOnNewDocument")
                result = R"({"identifier":"script-)" + id + "\"}";
            else if (method == "Debugger.setBreakpointByUrl")
                result = R"({"breakpointId":"bp-)" + id + R"(","locations":[]})";
            // Each reply carries the command's id, and the identifiers above contain it too, so
            // every script and breakpoint gets a different one.
            return std::vector<std::string>{"{\"id\":" + id + ",\"result\":" + result + "}"};
        });
        page = OpenPage(browser);
        ASSERT_GT(page.connectionId, 0);
    }

    // Returns just the commands of this replay by skipping those the browser had before. Nothing
    // is waited for afterwards, so the tests count on the commands having reached the browser when
    // ReplaySessionSettings returns.
    std::vector<std::string> Replay(const std::string& sessionId, const std::string& targetId)
    {
        const std::size_t before = browser.Received(1).size();
        ReplaySessionSettings(page.connectionId, page.connectionKey, sessionId, targetId);
        auto all = browser.Received(1);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }

    FakeBrowser browser;
    ConnectionRef page;
};

TEST_F(SettingsReplay, EveryKindIsReplayedInKindOrderToTheChildSession)
{
    const ConnectionKey key = page.connectionKey;
    // The settings are recorded out of replay order, so the order found below cannot come from the
    // order of recording.
    RecordSessionSetting(Setting(kFileChooserInterception, key, {}, {}, true));
    // In this form 800 becomes the height, 600 the width and 1280 the screen width. The flag
    // becomes "mobile".
    RecordSessionSetting(Setting(kDeviceMetrics, key, {std::string(kShortMetricsForm)}, {800, 600, 0, 1280}, true));
    // The empty second text is left out of the params, and the third becomes the platform.
    RecordSessionSetting(Setting(kUserAgent, key, {"UA/1", "", "Linux"}));
    RecordSessionSetting(Setting(kNewDocumentScript, key, {"window.a=1"}));
    // This kind sends no command of its own in the replay.
    RecordSessionSetting(Setting(kMobile, key));
    RecordSessionSetting(Setting(kBreakpointByUrl, key, {"app\\.js", "x>1", "label"}, {12, 3}, true));
    RecordSessionSetting(Setting(kTouchEmulation, key, {}, {kLeftOutCount}, true));
    RecordSessionSetting(Setting(kInterceptionPattern, key, {"*.js", "Script"}, {}, true));
    // Both patterns end up in one Fetch.enable. A true flag gives the Request stage and a false
    // one Response, and the missing resource type is omitted.
    RecordSessionSetting(Setting(kInterceptionPattern, key, {"*"}, {}, false));
    RecordSessionSetting(Setting(kCpuThrottling, key, {}, {4}));
    // The later rate counts, not the 4 before it, and 0.5 is sent as 1.0.
    RecordSessionSetting(Setting(kCpuThrottling, key, {}, {0.5}));
    // The numbers are accuracy, latitude and longitude, in that order.
    RecordSessionSetting(Setting(kGeolocation, key, {}, {10, 31.5, 121.25}));
    RecordSessionSetting(Setting(kDeviceOrientation, key, {}, {10, 20, 30}));
    RecordSessionSetting(Setting(kTouchEventsForMouse, key, {"mobile"}, {}, true));

    const auto commands = Replay("S1", "T1");
    // Fourteen records give eleven commands: the two patterns share one, the two throttling rates
    // give one, and kMobile gives none.
    EXPECT_EQ(Methods(commands), (std::vector<std::string>{
                                     "Page.addScriptToEvaluateOnNewDocument",
                                     "Fetch.enable",
                                     "Emulation.setCPUThrottlingRate",
                                     "Emulation.setTouchEmulationEnabled",
                                     "Emulation.setGeolocationOverride",
                                     "Network.setUserAgentOverride",
                                     "Emulation.setDeviceMetricsOverride",
                                     "DeviceOrientation.setDeviceOrientationOverride",
                                     "Emulation.setEmitTouchEventsForMouse",
                                     "Debugger.setBreakpointByUrl",
                                     "Page.setInterceptFileChooserDialog",
                                 }));
    for (const auto& command : commands)
        EXPECT_EQ(FakeBrowser::SessionIdOf(command), "S1") << command;

    const std::map<std::string, std::string> expected = {
        {"Page.addScriptToEvaluateOnNewDocument", R"({"source":"window.a=1"})"},
        {"Fetch.enable",
         R"({"patterns":[{"urlPattern":"*.js","resourceType":"Script","requestStage":"Request"},{"urlPattern":"*","requestStage":"Response"}]})"},
        {"Emulation.setCPUThrottlingRate", R"({"rate":1.0})"},
        {"Emulation.setTouchEmulationEnabled", R"({"enabled":true})"},
        {"Emulation.setGeolocationOverride", R"({"accuracy":10.0,"latitude":31.5,"longitude":121.25})"},
        {"Network.setUserAgentOverride", R"({"userAgent":"UA/1","platform":"Linux"})"},
        {"Emulation.setDeviceMetricsOverride",
         R"({"deviceScaleFactor":0,"mobile":true,"height":800,"width":600,"screenWidth":1280})"},
        {"DeviceOrientation.setDeviceOrientationOverride", R"({"alpha":10.0,"beta":20.0,"gamma":30.0})"},
        {"Emulation.setEmitTouchEventsForMouse", R"({"enabled":true,"configuration":"mobile"})"},
        {"Debugger.setBreakpointByUrl", R"({"lineNumber":12,"urlRegex":"app\\.js","columnNumber":3,"condition":"x>1"})"},
        {"Page.setInterceptFileChooserDialog", R"({"enabled":true})"},
    };
    // Looking params up by method is enough because no method occurs twice in this replay.
    for (const auto& [method, params] : expected)
        EXPECT_EQ(ParamsOf(commands, method), params) << method;
    // Position 0 means that the command begins this way, with the session id first and the method
    // second.
    EXPECT_EQ(commands.back().find(R"({"sessionId":"S1","method":"Page.setInterceptFileChooserDialog")"), 0u);
    EXPECT_EQ(commands[9].find(R"({"sessionId":"S1","method":"Debugger.setBreakpointByUrl")"), 0u);

    // The replay also records the breakpoint under the child's session, with the id taken from the
    // browser's reply, so that it can be found there later.
    const auto breakpoints = BreakpointsOf(key);
    ASSERT_EQ(breakpoints.size(), 1u);
    EXPECT_EQ(breakpoints[0].sessionId, "S1");
    EXPECT_EQ(breakpoints[0].label, "label");
    EXPECT_TRUE(breakpoints[0].isRegex);
    EXPECT_EQ(breakpoints[0].breakpointId.rfind("bp-", 0), 0u);
}

TEST_F(SettingsReplay, TheFullScreenSizeFormWritesOnlyWhatWasGiven)
{
    const ConnectionKey key = page.connectionKey;
    // The constants are indexes into this list, and the viewport scale is the last one used.
    // Places not set below stay 0.
    std::vector<double> numbers(kViewportScale + 1, 0);
    numbers[kScaleFactor] = 2;
    // Width is sent as a whole number, so 0.5 is cut to 0. It is still written, because 0 is a
    // given value and not a left-out one.
    numbers[kWidth] = 0.5;
    numbers[kHeight] = 700;
    numbers[kAngle] = 90;
    // A place holding one of the left-out marks produces no member at all: positionX, scale and
    // screenHeight are missing from the expected text.
    numbers[kPositionX] = kLeftOutNumber;
    numbers[kPositionY] = 4;
    numbers[kScale] = kLeftOutFraction;
    numbers[kScreenHeight] = kLeftOutNumber;
    numbers[kScreenWidth] = 900;
    numbers[kViewportX] = 1;
    numbers[kViewportY] = 2;
    numbers[kViewportWidth] = 3;
    numbers[kViewportHeight] = 4;
    numbers[kViewportScale] = 1;
    // The first text becomes the type of the screen orientation, and the second appears in the
    // command as dontSetVisibleSize true.
    RecordSessionSetting(Setting(kDeviceMetrics, key, {"landscapePrimary", "真"}, numbers, false));
    // The scale factor and the viewport values keep a decimal part, as in 2.0, while sizes, angle
    // and position are written as integers.
    EXPECT_EQ(ParamsOf(Replay("S1", "T1"), "Emulation.setDeviceMetricsOverride"),
              R"({"deviceScaleFactor":2.0,"mobile":false,"width":0,"height":700,)"
              R"("screenOrientation":{"type":"landscapePrimary","angle":90},"dontSetVisibleSize":true,"positionY":4,)"
              R"("screenWidth":900,"viewport":{"x":1.0,"y":2.0,"width":3.0,"height":4.0,"scale":1.0}})");
}

TEST_F(SettingsReplay, ScriptsMadeForAChildAreNotPassedOnAgain)
{
    const ConnectionKey key = page.connectionKey;
    RecordSessionSetting(Setting(kNewDocumentScript, key, {"one"}));
    RecordSessionSetting(Setting(kNewDocumentScript, key, {"two"}));

    EXPECT_EQ(Methods(Replay("S1", "T1")), (std::vector<std::string>(2, "Page.addScriptToEvaluateOnNewDocument")));
    const auto settings = SessionSettingsOf(key);
    // The two page scripts are joined by two entries for the child.
    ASSERT_EQ(settings.size(), 4u);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(settings[i].sessionId, "S1");
        EXPECT_EQ(settings[i].targetId, "T1");
        // A child's entry keeps the identifier from the browser's reply and no source text.
        EXPECT_TRUE(settings[i].texts[0].empty());
        EXPECT_EQ(settings[i].identifier.rfind("script-", 0), 0u);
    }
    const auto second = Replay("S2", "T2");
    // Four script entries exist by now, yet only the page's two are sent.
    EXPECT_EQ(Methods(second), (std::vector<std::string>(2, "Page.addScriptToEvaluateOnNewDocument")));
    EXPECT_EQ(ParamsOf(second, "Page.addScriptToEvaluateOnNewDocument"), R"({"source":"one"})");
    // The second child adds two more entries to the four.
    EXPECT_EQ(SessionSettingsOf(key).size(), 6u);

    // The child's own entries go with its target.
    ForgetDestroyedTarget(key, "T1");
    // Six entries less the two of T1 leave the page's scripts and those of T2.
    EXPECT_EQ(SessionSettingsOf(key).size(), 4u);
}

}  // namespace
