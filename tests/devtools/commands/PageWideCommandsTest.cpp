// Page-wide operations against a fake browser: what goes to the page and to each child session, in
// which order, and what is recorded for frames attached later.
#include "devtools/commands/DevToolsCommands.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/cdp/SessionSettings.h"
#include "devtools/page/DevToolsPage.h"
#include "tests/devtools/commands/support/FakePage.h"

#include <algorithm>
#include <functional>

namespace korvex::devtools::testing {
namespace {

TEST_F(FakePage, ASettingGoesToThePageThenToEachChildAndIsRecordedOnce)
{
    // Attaching sends commands of its own. The bare Sent() takes them out, so that the next call
    // returns only what the operation sent.
    AttachPreparedChildren(2);
    Sent();
    ASSERT_TRUE(SetUserAgent(page, "UA/1", "zh-CN", ""));
    const auto commands = Sent();
    ASSERT_EQ(commands.size(), 3u);
    // Position 0 pins the start of the command and leaves the rest, such as its id and session,
    // free. The empty platform argument has to be left out of the params and not sent as an empty
    // text.
    EXPECT_EQ(commands[0].find(R"({"method":"Network.setUserAgentOverride","params":{"userAgent":"UA/1","acceptLanguage":"zh-CN"})"), 0u)
        << commands[0];
    // A command without a session is meant for the page. It comes first, and the children follow
    // in the order in which they were attached.
    EXPECT_EQ(FakeBrowser::SessionIdOf(commands[0]), "");
    EXPECT_EQ(FakeBrowser::SessionIdOf(commands[1]), "S1");
    EXPECT_EQ(FakeBrowser::SessionIdOf(commands[2]), "S2");
    EXPECT_EQ(ParamsOf({commands[2]}, "Network.setUserAgentOverride"), R"({"userAgent":"UA/1","acceptLanguage":"zh-CN"})");

    // This call leaves out the language, and still the earlier entry is replaced as a whole: a
    // frame attached later is given one user agent and not two in a row.
    ASSERT_TRUE(SetUserAgent(page, "UA/2"));
    const auto entries = Recorded(kUserAgent);
    ASSERT_EQ(entries.size(), 1u) << "a second setting replaces the first";
    EXPECT_EQ(entries[0].texts[0], "UA/2");
}

TEST_F(FakePage, EachOperationSendsItsMethodAndParams)
{
    // `params` is compared as text, so the order of the keys and the form of the numbers count as
    // well as the values.
    struct Row {
        const char* name;
        std::function<bool(DevToolsPage&)> run;
        std::string method;
        std::string params;
    };
    // Only some fields are set; those left alone, such as the screen size, must not appear in the
    // params of the "full metrics" row.
    DeviceMetrics metrics;
    metrics.mobile = true;
    metrics.width = 375;
    metrics.height = 812;
    metrics.deviceScaleFactor = 3;
    metrics.screenOrientation = ScreenOrientation{"portraitPrimary", 0};
    metrics.viewport = Viewport{0, 0, 375, 812, 1};
    metrics.dontSetVisibleSize = true;
    // Zero doesn't mean the same everywhere. In "short metrics" the height 0 is sent as it is,
    // while the last 0, the screen height, is left out and only screenWidth appears. A download
    // row that allows without a folder turns into "default", and one that denies drops the folder
    // it was given.
    const std::vector<Row> rows = {
        {"touch without a count", [](DevToolsPage& p) { return SetTouchEmulation(p, true); },
         "Emulation.setTouchEmulationEnabled", R"({"enabled":true})"},
        {"touch with a count", [](DevToolsPage& p) { return SetTouchEmulation(p, true, 5); },
         "Emulation.setTouchEmulationEnabled", R"({"enabled":true,"maxTouchPoints":5})"},
        {"short metrics", [](DevToolsPage& p) { return SetDeviceMetrics(p, 800, 0, 1280, 0, true); },
         "Emulation.setDeviceMetricsOverride",
         R"({"deviceScaleFactor":0,"mobile":true,"height":0,"width":800,"screenWidth":1280})"},
        {"full metrics", [&metrics](DevToolsPage& p) { return SetDeviceMetricsFull(p, metrics); },
         "Emulation.setDeviceMetricsOverride",
         R"({"deviceScaleFactor":3.0,"mobile":true,"width":375,"height":812,"screenOrientation":{"type":"portraitPrimary","angle":0},"dontSetVisibleSize":true,"viewport":{"x":0.0,"y":0.0,"width":375.0,"height":812.0,"scale":1.0}})"},
        {"mobile", [](DevToolsPage& p) { return SetMobile(p, true); }, "Emulation.setDeviceMetricsOverride",
         R"({"deviceScaleFactor":0,"mobile":true,"height":0,"width":0})"},
        {"mouse as touch", [](DevToolsPage& p) { return SetEmitTouchEventsForMouse(p, true, "mobile"); },
         "Emulation.setEmitTouchEventsForMouse", R"({"enabled":true,"configuration":"mobile"})"},
        {"processor", [](DevToolsPage& p) { return SetCpuThrottlingRate(p, 4); }, "Emulation.setCPUThrottlingRate",
         R"({"rate":4.0})"},
        // Below 1 there is nothing to slow down: the page gets 1, as its frames do on replay.
        {"processor below 1", [](DevToolsPage& p) { return SetCpuThrottlingRate(p, 0.5); },
         "Emulation.setCPUThrottlingRate", R"({"rate":1.0})"},
        {"processor at 0", [](DevToolsPage& p) { return SetCpuThrottlingRate(p, 0); }, "Emulation.setCPUThrottlingRate",
         R"({"rate":1.0})"},
        {"position", [](DevToolsPage& p) { return SetGeolocation(p, 10, 31.5, 121.25); },
         "Emulation.setGeolocationOverride", R"({"accuracy":10.0,"latitude":31.5,"longitude":121.25})"},
        {"orientation", [](DevToolsPage& p) { return SetDeviceOrientation(p, 10, 20, 30); },
         "DeviceOrientation.setDeviceOrientationOverride", R"({"alpha":10.0,"beta":20.0,"gamma":30.0})"},
        {"file chooser", [](DevToolsPage& p) { return SetFileChooserInterception(p, true); },
         "Page.setInterceptFileChooserDialog", R"({"enabled":true})"},
        {"dialog accepted", [](DevToolsPage& p) { return HandleJavaScriptDialog(p, true); },
         "Page.handleJavaScriptDialog", R"({"accept":true})"},
        {"dialog with a prompt text", [](DevToolsPage& p) { return HandleJavaScriptDialog(p, false, "a \"b\" \\ 中"); },
         "Page.handleJavaScriptDialog", R"({"accept":false,"promptText":"a \"b\" \\ \u4e2d"})"},
        {"downloads allowed", [](DevToolsPage& p) { return SetDownloadBehavior(p, DownloadBehavior::Allow, "/tmp/d l"); },
         "Page.setDownloadBehavior", R"({"downloadPath":"/tmp/d l","behavior":"allow"})"},
        {"downloads allowed without a folder",
         [](DevToolsPage& p) { return SetDownloadBehavior(p, DownloadBehavior::Allow); }, "Page.setDownloadBehavior",
         R"({"behavior":"default"})"},
        {"downloads denied", [](DevToolsPage& p) { return SetDownloadBehavior(p, DownloadBehavior::Deny, "/x"); },
         "Page.setDownloadBehavior", R"({"behavior":"deny"})"},
        {"downloads by default", [](DevToolsPage& p) { return SetDownloadBehavior(p, DownloadBehavior::Default); },
         "Page.setDownloadBehavior", R"({"behavior":"default"})"},
        {"breakpoints active", [](DevToolsPage& p) { return SetBreakpointsActive(p, true); },
         "Debugger.setBreakpointsActive", R"({"active":true})"},
        {"breakpoint removed", [](DevToolsPage& p) { return RemoveBreakpoint(p, "1:4:0:app.js"); },
         "Debugger.removeBreakpoint", R"({"breakpointId":"1:4:0:app.js"})"},
        {"metrics cleared", [](DevToolsPage& p) { return ClearDeviceMetrics(p); },
         "Emulation.clearDeviceMetricsOverride", "(no params)"},
        {"orientation cleared", [](DevToolsPage& p) { return ClearDeviceOrientation(p); },
         "DeviceOrientation.clearDeviceOrientationOverride", "(no params)"},
        {"position cleared", [](DevToolsPage& p) { return ClearGeolocation(p); }, "Emulation.clearGeolocationOverride",
         "(no params)"},
    };
    for (const Row& row : rows) {
        // Empties the record before each row, so that the size check sees this operation alone. No
        // child is attached here, which is why one command is the right number.
        Sent();
        EXPECT_TRUE(row.run(page)) << row.name;
        const auto commands = Sent();
        ASSERT_EQ(commands.size(), 1u) << row.name;
        EXPECT_EQ(FakeBrowser::MethodOf(commands[0]), row.method) << row.name;
        // "(no params)" is the mark ParamsOf gives for a command that carries none, so a clear
        // that sent an empty object would fail here.
        EXPECT_EQ(ParamsOf(commands, row.method), row.params) << row.name;
    }
    // Two rows set touch emulation, first without a count and then with 5. One entry holding 5
    // shows that the later one replaced the earlier.
    ASSERT_EQ(Recorded(kTouchEmulation).size(), 1u);
    EXPECT_EQ(Recorded(kTouchEmulation)[0].Number(0), 5);
}

// A missing count is recorded as a mark of its own, so that it stays distinct from a count the
// caller did give.
TEST_F(FakePage, TouchWithoutACountRecordsTheLeftOutMark)
{
    ASSERT_TRUE(SetTouchEmulation(page, true));
    const auto entries = Recorded(kTouchEmulation);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Number(0), kLeftOutCount);
}

TEST_F(FakePage, ASettingThePageRefusesIsNeitherReportedNorRecorded)
{
    AttachPreparedChildren(1);
    // An empty session stands for the page. Its answer decides the outcome: on refusal the
    // operation reports false and leaves no entry that would be replayed to later frames.
    Refuse("Emulation.setGeolocationOverride", "");
    EXPECT_FALSE(SetGeolocation(page, 1, 2, 3));
    EXPECT_TRUE(Recorded(kGeolocation).empty());

    // Here only the child refuses. The page has taken the setting, so the operation succeeds and
    // the entry is kept for frames still to come.
    Refuse("Emulation.setCPUThrottlingRate", "S1");
    EXPECT_TRUE(SetCpuThrottlingRate(page, 2)) << "a child that refuses is not reported";
    EXPECT_EQ(Recorded(kCpuThrottling).size(), 1u);
}

// Unlike a setting, where the page's answer decides, a dialog may be open in any one session, so a
// single acceptance is enough.
TEST_F(FakePage, ADialogCountsAsAnsweredWhenAnySessionHadIt)
{
    AttachPreparedChildren(2);
    // Refusals add up. With the page and S1 refusing, S2 still accepts and the result is true;
    // once S2 refuses as well, nobody is left and it is false.
    Refuse("Page.handleJavaScriptDialog", "");
    Refuse("Page.handleJavaScriptDialog", "S1");
    EXPECT_TRUE(HandleJavaScriptDialog(page, true)) << "the dialog was open in the frame of S2";
    Refuse("Page.handleJavaScriptDialog", "S2");
    EXPECT_FALSE(HandleJavaScriptDialog(page, true));
}

// Clearing has to remove the recorded entry as well as send the clear command, or the replay would
// bring the old value back in the next frame.
TEST_F(FakePage, AClearedSettingIsNotGivenToAFrameAttachedAfterwards)
{
    ASSERT_TRUE(SetGeolocation(page, 1, 2, 3));
    ASSERT_TRUE(SetDeviceOrientation(page, 1, 2, 3));
    ASSERT_TRUE(SetDeviceMetrics(page, 500, 400));
    ASSERT_TRUE(ClearGeolocation(page));
    ASSERT_TRUE(ClearDeviceOrientation(page));
    ASSERT_TRUE(ClearDeviceMetrics(page));
    EXPECT_TRUE(Recorded(kGeolocation).empty());
    EXPECT_TRUE(Recorded(kDeviceOrientation).empty());
    EXPECT_TRUE(Recorded(kDeviceMetrics).empty());

    // Drops the set and clear commands sent to the page above. Without this the setters themselves
    // would be counted below as if they had been replayed to the child.
    Sent();
    AttachPreparedChildren(1);
    const auto methods = Methods(Sent());
    for (const char* method : {"Emulation.setGeolocationOverride", "DeviceOrientation.setDeviceOrientationOverride",
                               "Emulation.setDeviceMetricsOverride"})
        EXPECT_EQ(std::count(methods.begin(), methods.end(), method), 0) << method;
}

TEST_F(FakePage, AFrameBeingPreparedGetsASettingAppliedMeanwhileExactlyOnce)
{
    {
        // Withholding the reply to Page.enable stops the preparation of S1 halfway, which gives
        // the test a stretch of time in which the child is attached but not ready. The lock guards
        // both `held` and `heldCommands`.
        std::lock_guard guard(lock);
        held.insert("Page.enable@S1");
    }
    AttachChild("S1", "T1");
    // Waits until the latest command received belongs to S1, so the preparation has surely begun
    // before the setting is changed.
    ASSERT_TRUE(browser.WaitForReceived(1, [](const std::vector<std::string>& received) {
        return !received.empty() && FakeBrowser::SessionIdOf(received.back()) == "S1";
    }));
    // S1 isn't among the prepared children yet, so this reaches the page and the record, and S1
    // must get it from the replay.
    ASSERT_TRUE(SetUserAgent(page, "UA/while-preparing"));
    {
        // The hold is lifted and the waiting commands are answered under one lock, so no command
        // can be held in between and stay without a reply.
        std::lock_guard guard(lock);
        held.clear();
        for (const std::string& command : heldCommands)
            browser.SendText(1, Reply(command, "{}"));
    }
    std::vector<std::string> sessions;
    // The child counts as a session only once it is prepared, so this wait ends after the replay.
    // The next setting is then sent to it directly.
    ASSERT_TRUE(WaitUntil([&] { return page.ListChildSessions(sessions) == 1; }));
    ASSERT_TRUE(SetUserAgent(page, "UA/prepared"));
    int toChild = 0;
    std::vector<std::string> agents;
    // Goes through all that was received and not through Sent(), because the commands of interest
    // are spread over the whole test. Only user agents addressed to S1 are kept, in order of
    // arrival.
    for (const std::string& command : browser.Received(1)) {
        if (FakeBrowser::MethodOf(command) == "Network.setUserAgentOverride" && FakeBrowser::SessionIdOf(command) == "S1") {
            ++toChild;
            agents.push_back(ParamsOf({command}, "Network.setUserAgentOverride"));
        }
    }
    // Had the setting made meanwhile been both replayed and sent directly, this would be 3; had it
    // fallen between the two, it would be 1.
    EXPECT_EQ(toChild, 2) << "once from the replay, once from the later operation";
    EXPECT_EQ(agents, (std::vector<std::string>{R"({"userAgent":"UA/while-preparing"})", R"({"userAgent":"UA/prepared"})"}));
}

TEST_F(FakePage, AScriptIsAddedToEveryFrameAndRemovedFromEachUnderItsOwnIdentifier)
{
    AttachPreparedChildren(1);
    Sent();
    const std::string script = AddScriptOnNewDocument(page, "window.marked = 1");
    const std::size_t separator = script.find("+-*/");
    ASSERT_NE(separator, std::string::npos) << script;
    EXPECT_EQ(script.substr(0, separator), "id-page");
    const std::int64_t sequence = std::stoll(script.substr(separator + 4));
    EXPECT_GT(sequence, 0);
    EXPECT_EQ(page.newDocumentScripts, std::vector<std::string>{script});
    EXPECT_EQ(Sent().size(), 2u);
    // One entry for each session: the page's first, then the child's with the identifier that
    // child gave. The shared sequence number ties them together, and it is the number in the text
    // handed to the caller.
    const auto entries = Recorded(kNewDocumentScript);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].sessionId, "S1");
    EXPECT_EQ(entries[1].identifier, "id-S1");
    EXPECT_EQ(entries[1].sequence, sequence);

    const std::string second = AddScriptOnNewDocument(page, "window.second = 1");
    // The number grows from script to script, so two scripts can be told apart even where the
    // browser's identifiers are the same.
    EXPECT_GT(std::stoll(second.substr(second.find("+-*/") + 4)), sequence);
    Sent();

    // The text names only the page's identifier. The child's has to be looked up in the entries,
    // since an identifier is valid just in the session that gave it.
    ASSERT_TRUE(RemoveScriptOnNewDocument(page, script));
    const auto removals = Sent();
    ASSERT_EQ(removals.size(), 2u);
    EXPECT_EQ(ParamsOf({removals[0]}, "Page.removeScriptToEvaluateOnNewDocument"), R"({"identifier":"id-page"})");
    EXPECT_EQ(ParamsOf({removals[1]}, "Page.removeScriptToEvaluateOnNewDocument"), R"({"identifier":"id-S1"})");
    EXPECT_EQ(FakeBrowser::SessionIdOf(removals[1]), "S1");
    EXPECT_EQ(page.newDocumentScripts, std::vector<std::string>{second});
    EXPECT_EQ(Recorded(kNewDocumentScript).size(), 2u) << "the second script's page and frame entries stay";

    // Goes on to succeed on a list that is already empty, so a caller needn't check for scripts
    // first.
    EXPECT_TRUE(RemoveAllScriptsOnNewDocument(page));
    EXPECT_TRUE(page.newDocumentScripts.empty());
    EXPECT_TRUE(Recorded(kNewDocumentScript).empty());
    EXPECT_TRUE(RemoveAllScriptsOnNewDocument(page)) << "an empty list";
}

TEST_F(FakePage, AScriptTextThatIsNotIdentifierAndNumberSendsNothing)
{
    Sent();
    // In order: nothing at all, no separator, no identifier, no number, letters for the number, a
    // second separator, a negative number and a trailing space.
    for (const char* text : {"", "abc", "+-*/1", "a+-*/", "a+-*/x", "a+-*/1+-*/2", "a+-*/-1", "a+-*/1 "})
        EXPECT_FALSE(RemoveScriptOnNewDocument(page, text)) << text;
    // One check covers all the texts: each was turned down before a command went out.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(FakePage, ABreakpointIsKeptPerSessionWithItsLabelAndRemovedFromAll)
{
    AttachPreparedChildren(1);
    Sent();
    BreakpointLocation location;
    location.url = "app.js";
    location.lineNumber = 4;
    location.label = "here";
    const std::string id = SetBreakpointByUrl(page, location);
    // The browser's id for the page's breakpoint is returned unchanged; the caller removes it from
    // the page and the children with this one text.
    EXPECT_EQ(id, "1:4:0:app.js");
    const auto commands = Sent();
    ASSERT_EQ(commands.size(), 2u);
    // The label isn't part of the params. It is kept on this side, for the paused handler to
    // receive.
    EXPECT_EQ(ParamsOf(commands, "Debugger.setBreakpointByUrl"), R"({"lineNumber":4,"url":"app.js","columnNumber":0})");
    const auto breakpoints = BreakpointsOf(page.connectionKey);
    // Two lists with different purposes: one breakpoint is kept for each session, so that each can
    // be removed there, while the setting for later frames is recorded once. Removal has to empty
    // both.
    ASSERT_EQ(breakpoints.size(), 2u);
    EXPECT_EQ(breakpoints[0].sessionId, "");
    EXPECT_EQ(breakpoints[1].sessionId, "S1");
    EXPECT_EQ(breakpoints[1].label, "here");
    ASSERT_EQ(Recorded(kBreakpointByUrl).size(), 1u);

    ASSERT_TRUE(RemoveBreakpoint(page, id));
    EXPECT_EQ(Methods(Sent()), (std::vector<std::string>{"Debugger.removeBreakpoint", "Debugger.removeBreakpoint"}));
    EXPECT_TRUE(BreakpointsOf(page.connectionKey).empty());
    EXPECT_TRUE(Recorded(kBreakpointByUrl).empty());
}

TEST_F(FakePage, HandlersAreRegisteredForThePagesConnectionAndReplaced)
{
    // A generic lambda takes whatever arguments a handler is called with, so the test needn't
    // spell out the signature. It is not called here; only its registration is looked at.
    ASSERT_TRUE(SetConsoleHandler(page, [](auto&&...) {}, "first"));
    ASSERT_TRUE(SetConsoleHandler(page, [](auto&&...) {}, "second"));
    const auto entry = FindConsoleHandler(page.connectionKey);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->tag, "second");
}

TEST(PageWideCommandsWithoutConnection, EveryOperationFailsWithItsFailureValue)
{
    // Automation is started, so the one thing lacking below is a connection: the page is
    // default-constructed and never attached.
    StartAutomation(kFakeReplyTimeoutMs, true);
    DevToolsPage page;
    EXPECT_FALSE(SetUserAgent(page, "UA"));
    EXPECT_FALSE(SetDeviceMetrics(page, 1, 1));
    EXPECT_FALSE(SetMobile(page, true));
    EXPECT_FALSE(ClearDeviceMetrics(page));
    EXPECT_FALSE(SetGeolocation(page, 1, 1, 1));
    EXPECT_FALSE(HandleJavaScriptDialog(page, true));
    EXPECT_FALSE(SetDownloadBehavior(page, DownloadBehavior::Deny));
    EXPECT_FALSE(SetBreakpointsActive(page, true));
    // Operations that return a text report failure with an empty one, the others with false.
    EXPECT_EQ(SetBreakpointByUrl(page, {}), "");
    EXPECT_EQ(AddScriptOnNewDocument(page, "1"), "");
    // The text is well formed, so it isn't its format that makes the call fail.
    EXPECT_FALSE(RemoveScriptOnNewDocument(page, "1+-*/1"));
    EXPECT_FALSE(SetConsoleHandler(page, [](auto&&...) {}, "tag"));
    EXPECT_FALSE(SetFileChooserHandler(page, [](auto&&...) {}, "tag"));
}

}  // namespace
}  // namespace korvex::devtools::testing
