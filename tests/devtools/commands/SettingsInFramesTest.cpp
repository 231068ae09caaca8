// Page-wide settings against a headless Chromium: set on the page, then seen from inside the page
// and from inside an out-of-process frame that attaches afterwards.
#include "devtools/cdp/SessionSettings.h"
#include "devtools/commands/DevToolsCommands.h"
#include "platform/core/Log.h"
#include "tests/devtools/commands/support/CommandsTestBed.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace korvex::devtools::testing {
namespace {

std::size_t EntriesOfKind(const DevToolsPage& page, int kind)
{
    std::size_t count = 0;
    for (const SessionSetting& entry : SessionSettingsOf(page.connectionKey))
        count += entry.kind == kind ? 1 : 0;
    return count;
}

// Waits in the document until the orientation event came, then gives its values.
constexpr const char* kOrientationProbe =
    "new Promise(r => { const f = () => window.__orientation ? r(window.__orientation) : setTimeout(f, 20); f(); })";
// A failure resolves with 'error' and its code and doesn't reject, so the probe gives a text in
// either case. The timeout of 2000 ms keeps it from waiting for a position that never comes.
constexpr const char* kPositionProbe =
    "new Promise(r => navigator.geolocation.getCurrentPosition(p => r(p.coords.latitude + ',' + p.coords.longitude), "
    "e => r('error ' + e.code), {timeout: 2000}))";

TEST(SettingsInFrames, EachSettingTakesEffectInThePageAndInAFrameAttachedLater)
{
    korvex::test::TempFolder folder;
    const std::string upload = (folder.Path() / "upload.txt").string();
    // The stream is a temporary and closes at the end of this statement, so the content is on disk
    // before the browser is given the path.
    std::ofstream(upload) << "upload";
    struct Row {
        const char* name;
        int kind;
        std::function<bool(DevToolsPage&)> apply;
        std::string probe;
        std::string expected;
        std::size_t entries = 1;  // after applying it twice
    };
    // Each row is applied twice. A setting replaces its earlier entry and leaves one, whereas each
    // added script is an entry of its own, hence the 2 in the first row.
    const std::vector<Row> rows = {
        {"script on new documents", kNewDocumentScript,
         [](DevToolsPage& p) { return !AddScriptOnNewDocument(p, "window.__mark = 'marked'").empty(); },
         "window.__mark", "marked", 2},
        {"touch", kTouchEmulation, [](DevToolsPage& p) { return SetTouchEmulation(p, true, 3); },
         "('ontouchstart' in window) + ' ' + navigator.maxTouchPoints", "true 3"},
        {"position", kGeolocation, [](DevToolsPage& p) { return SetGeolocation(p, 5, 31.25, 121.5); }, kPositionProbe,
         "31.25,121.5"},
        {"user agent", kUserAgent, [](DevToolsPage& p) { return SetUserAgent(p, "KorvexProbe/1.0", "fr-CA", "ProbeOS"); },
         "navigator.userAgent + '|' + navigator.language + '|' + navigator.platform", "KorvexProbe/1.0|fr-CA|ProbeOS"},
        // The browser sizes the page only; the frame, which fills the page's width, follows it.
        {"metrics", kDeviceMetrics, [](DevToolsPage& p) { return SetDeviceMetrics(p, 500, 400); }, "innerWidth", "500"},
        {"mobile", kMobile, [](DevToolsPage& p) { return SetMobile(p, true); }, "innerWidth", "980"},
        {"orientation", kDeviceOrientation, [](DevToolsPage& p) { return SetDeviceOrientation(p, 10, 20, 30); },
         kOrientationProbe, "10,20,30"},
        {"file chooser", kFileChooserInterception,
         [&upload](DevToolsPage& p) {
             // Both parts are needed: without interception no event comes, and without a handler
             // nobody names a file. If the first fails, the handler isn't registered and the row
             // reports false.
             return SetFileChooserInterception(p, true) &&
                    SetFileChooserHandler(
                        p,
                        [&upload](std::string& answer, bool single, const std::string&) {
                            // The handler answers by filling in `answer` with the files to choose.
                            // The probe then waits for the input's change event, which shows that
                            // the file really arrived.
                            if (single)
                                answer = R"({"params":{"files":[")" + upload + "\"]}}";
                        },
                        "chooser");
         },
         "new Promise(r => { const i = document.getElementById('file'); i.addEventListener('change', () => "
         "r(i.files.length + ' ' + i.files[0].name)); i.click(); })",
         "1 upload.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new tab for each row, since several settings act on the same value: "metrics" and
        // "mobile" are both read from innerWidth.
        Tab tab;
        ASSERT_TRUE(tab.Opened());
        ASSERT_TRUE(tab.GrantSensorPermissions());
        // Applied before the load, while the frame doesn't exist yet, so the frame can only get
        // the setting when it attaches.
        ASSERT_TRUE(row.apply(tab.Page()));
        ASSERT_TRUE(row.apply(tab.Page()));
        EXPECT_EQ(EntriesOfKind(tab.Page(), row.kind), row.entries);
        ASSERT_TRUE(tab.Load("/frames.html"));
        EXPECT_EQ(tab.Text(row.probe), row.expected) << "in the page";
        EXPECT_EQ(tab.Text(row.probe, tab.FrameContext()), row.expected) << "in the frame";
    }
}

TEST(SettingsInFrames, AClearedOverrideIsGoneFromAFrameAttachedAfterTheClear)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.GrantSensorPermissions());
    DevToolsPage& page = tab.Page();
    ASSERT_TRUE(SetDeviceMetrics(page, 600, 400));
    ASSERT_TRUE(SetGeolocation(page, 5, 31.25, 121.5));
    ASSERT_TRUE(SetDeviceOrientation(page, 10, 20, 30));
    ASSERT_TRUE(ClearDeviceMetrics(page));
    ASSERT_TRUE(ClearGeolocation(page));
    ASSERT_TRUE(ClearDeviceOrientation(page));
    // With no entry left, nothing of these three kinds can be replayed to the frame that the load
    // below attaches.
    for (int kind : {kDeviceMetrics, kGeolocation, kDeviceOrientation})
        EXPECT_EQ(EntriesOfKind(page, kind), 0u) << kind;

    ASSERT_TRUE(tab.Load("/frames.html"));
    const std::string frame = tab.FrameContext();
    // The frame is as wide as the page, so besides not being 600 its width has to agree with the
    // page's, whatever the browser's own size is.
    EXPECT_NE(tab.Text("innerWidth", frame), "600");
    EXPECT_EQ(tab.Text("innerWidth", frame), tab.Text("innerWidth"));
    EXPECT_NE(tab.Text(kPositionProbe, frame), "31.25,121.5");
    // The waiting probe would never resolve when no event comes, so this one looks once after 300
    // ms. String() turns a missing value into the text "undefined", which can be compared.
    EXPECT_NE(tab.Text("new Promise(r => setTimeout(() => r(String(window.__orientation)), 300))", frame), "10,20,30");
}

// What the automation layer sent and received while it lives, from the protocol trace.
class ProtocolRecording {
public:
    // Logging is set for the whole process, so the recording has to exist before the tab whose
    // traffic it should catch.
    ProtocolRecording()
    {
        platform::LogSettings settings;
        settings.protocolTraceFile = file_;
        platform::InitLogging(settings);
    }
    // Going back to default settings ends the trace before the members are destroyed, and with
    // them the folder that holds the file.
    ~ProtocolRecording() { platform::InitLogging({}); }

    // The replies that session `sessionId` gave to `method`: "result" or "error" for each command.
    std::vector<std::string> Answers(const std::string& method, const std::string& sessionId) const
    {
        // The file is read anew on each call, so a later call also returns the answers already
        // seen by an earlier one.
        std::ifstream in(file_);
        std::stringstream text;
        text << in.rdbuf();
        const std::string trace = text.str();
        const std::regex sentId(R"re("id":(\d+))re");
        std::vector<std::string> answers;
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            std::smatch id;
            // Picks the lines that were sent, name the method in quotes and carry the session. The
            // id found in such a line leads to its reply.
            if (line.find(" send ") == std::string::npos || line.find("\"" + method + "\"") == std::string::npos ||
                line.find("\"sessionId\":\"" + sessionId + "\"") == std::string::npos ||
                !std::regex_search(line, id, sentId))
                continue;
            // A reply starts with its id, while a sent command starts with its method, so this
            // text finds the reply only. The comma matters: {"id":7, doesn't match the reply to
            // 70.
            const std::string replyHead = "{\"id\":" + id[1].str() + ",\"";
            const std::size_t reply = trace.find(replyHead);
            // The five characters after the head tell the outcome: "resul" begins "result", and
            // anything else counts as an error. A command still without a reply gives "none".
            answers.push_back(reply == std::string::npos ? "none"
                                                         : trace.substr(reply + replyHead.size(), 5) == "resul" ? "result"
                                                                                                                : "error");
        }
        return answers;
    }

private:
    // Declared before file_, whose initializer uses its path; members are initialized in the order
    // of declaration.
    korvex::test::TempFolder folder_;
    std::string file_ = (folder_.Path() / "trace.txt").string();
};

TEST(SettingsInFrames, ProcessorThrottlingReachesTheFrameOnAttachAndLater)
{
    ProtocolRecording recording;
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(SetCpuThrottlingRate(tab.Page(), 2));
    ASSERT_TRUE(tab.Load("/frames.html"));
    const std::string session(KeySessionPart(tab.FrameContext()));
    // An empty session would mean that the context belongs to the page, and Answers would then
    // look for a session that no frame has.
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(recording.Answers("Emulation.setCPUThrottlingRate", session), std::vector<std::string>{"result"})
        << "given by the replay when the frame attached";
    ASSERT_TRUE(SetCpuThrottlingRate(tab.Page(), 3));
    // The whole trace is read again, so the answer from the attach comes first and the one to the
    // second rate follows it.
    EXPECT_EQ(recording.Answers("Emulation.setCPUThrottlingRate", session),
              (std::vector<std::string>{"result", "result"}))
        << "and sent by the operation once it is there";
    // Two rates were set, 2 and then 3, and the second took the place of the first.
    EXPECT_EQ(EntriesOfKind(tab.Page(), kCpuThrottling), 1u);
}

// On a tab of its own: once mouse events are turned into touch events, the browser stops answering
// mouse input on that tab. The browser applies it to the page only and refuses it on frames.
TEST(SettingsInFrames, MouseAsTouchIsRecordedAndOfferedToFramesOnATabOfItsOwn)
{
    ProtocolRecording recording;
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(SetEmitTouchEventsForMouse(tab.Page(), true, "mobile"));
    EXPECT_EQ(EntriesOfKind(tab.Page(), kTouchEventsForMouse), 1u);
    ASSERT_TRUE(tab.Load("/frames.html"));
    const std::string session(KeySessionPart(tab.FrameContext()));
    ASSERT_FALSE(session.empty());
    // The error is the browser's reply to the replayed command. The frame context was still
    // obtained above, so a refused setting doesn't stop a frame from attaching.
    EXPECT_EQ(recording.Answers("Emulation.setEmitTouchEventsForMouse", session), std::vector<std::string>{"error"});
    ASSERT_TRUE(SetEmitTouchEventsForMouse(tab.Page(), false));
    // Switching off is recorded like any other value: it replaces the entry and doesn't remove it,
    // unlike the clear operations.
    EXPECT_EQ(EntriesOfKind(tab.Page(), kTouchEventsForMouse), 1u);
}

}  // namespace
}  // namespace korvex::devtools::testing
