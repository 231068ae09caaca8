// Scripts on new documents, dialogs, breakpoints and the page's event handlers against a headless
// Chromium: each handler fires for a real event with the tag given at its registration.
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/commands/DevToolsCommands.h"
#include "tests/devtools/commands/support/CommandsTestBed.h"
#include "tests/devtools/support/ProtocolTraceFile.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

namespace korvex::devtools::testing {
namespace {

// What handlers were called with, one text per call; written on the event queue, read by the test.
class Calls {
public:
    // The handlers run on another thread than the test, so an append has to hold the same lock
    // that All and Clear take.
    void Add(std::string call)
    {
        std::lock_guard guard(lock_);
        calls_.push_back(std::move(call));
    }
    // Hands out a copy made under the lock, so the test can compare or print it while a handler
    // goes on adding calls.
    std::vector<std::string> All() const
    {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // Polls with a fresh copy from All each time. It waits for at least `count` calls, not exactly
    // that many, so a test that cares about surplus calls has to compare All() afterwards.
    bool WaitForCount(std::size_t count) const
    {
        return WaitUntil([&] { return All().size() >= count; });
    }
    void Clear()
    {
        std::lock_guard guard(lock_);
        calls_.clear();
    }

private:
    // Mutable because All is const and still has to lock.
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

// Builds a script that looks at window.<name> every 20 ms and resolves with its value. The test is
// against undefined and not for truth, so a result such as the false of a dismissed confirm() also
// ends the wait. The name is pasted into the source as it is and must be a plain JavaScript
// identifier.
std::string WaitForValue(const std::string& name)
{
    return "new Promise(r => { const f = () => window." + name + " !== undefined ? r(window." + name +
           ") : setTimeout(f, 20); f(); })";
}

TEST(ScriptsOnNewDocuments, RunInNewDocumentsAndFramesUntilRemoved)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    const std::string script = AddScriptOnNewDocument(page, "window.__mark = 'marked'");
    EXPECT_TRUE(std::regex_match(script, std::regex(R"([^+]+\+-\*/[1-9][0-9]*)"))) << script;
    EXPECT_EQ(page.newDocumentScripts, std::vector<std::string>{script});

    ASSERT_TRUE(tab.Load("/frames.html"));
    EXPECT_EQ(tab.Text("window.__mark"), "marked");
    EXPECT_EQ(tab.Text("window.__mark", tab.FrameContext()), "marked");

    // A text that can't be split is refused without touching the list, so the real script can
    // still be removed on the next line.
    EXPECT_FALSE(RemoveScriptOnNewDocument(page, "no separator"));
    ASSERT_TRUE(RemoveScriptOnNewDocument(page, script));
    EXPECT_TRUE(page.newDocumentScripts.empty());
    // Removal only affects documents created later; the one already loaded keeps its mark. So the
    // absence has to be looked for in a newly loaded page and its new frame.
    ASSERT_TRUE(tab.Load("/frames.html?again"));
    EXPECT_EQ(tab.Text("typeof window.__mark"), "undefined");
    EXPECT_EQ(tab.Text("typeof window.__mark", tab.FrameContext()), "undefined");
    EXPECT_TRUE(RemoveAllScriptsOnNewDocument(page)) << "an empty list";
}

TEST(Dialogs, EachKindReachesTheHandlersAndIsAnsweredAsAsked)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    ASSERT_TRUE(tab.Load("/plain.html"));
    Calls opened;
    Calls closed;
    ASSERT_TRUE(SetDialogOpeningHandler(
        page,
        [&opened](std::string&, bool, const std::string& message, const std::string& type, const std::string&,
                  const std::string& defaultPrompt, const std::string& tag) {
            opened.Add(type + "|" + message + "|" + defaultPrompt + "|" + tag);
        },
        "opening"));
    ASSERT_TRUE(SetDialogClosedHandler(
        page,
        [&closed](bool result, const std::string& userInput, const std::string& tag) {
            closed.Add(std::string(result ? "true" : "false") + "|" + userInput + "|" + tag);
        },
        "closed"));

    // Quotes, a backslash and non-ASCII characters have to survive the way into the command and
    // back out of the closing event unchanged.
    const std::string answer = "a \"b\" \\ 中文";
    // `open` is the script that raises the dialog; `opened` and `closed` are the texts the two
    // handlers should record, and `result` is what the page's own script saw.
    struct Row {
        const char* name;
        std::string open;
        bool accept;
        std::string promptText;
        std::string opened;
        std::string closed;
        std::string result;
    };
    // The expected texts follow the order in which the handlers above join them. An alert has no
    // default prompt, so its third field is empty and two bars meet: alert|message||opening.
    const std::vector<Row> rows = {
        {"alert", "alert('注意 \"one\"'); window.__result = 'alerted';", true, "", "alert|注意 \"one\"||opening",
         "true||closed", "alerted"},
        {"confirm", "window.__result = confirm('sure?');", false, "", "confirm|sure?||opening", "false||closed",
         "false"},
        {"prompt", "window.__result = prompt('name?', 'def');", true, answer, "prompt|name?|def|opening",
         "true|" + answer + "|closed", answer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        opened.Clear();
        closed.Clear();
        // A dialog blocks the script that raises it, so it is raised from a timer: the evaluation
        // returns 'opening' first and leaves the test free to answer. Deleting __result keeps the
        // previous row's value from satisfying the wait at the end of this one.
        ASSERT_EQ(tab.Text("delete window.__result, setTimeout(() => { " + row.open + " }, 0), 'opening'"), "opening");
        // The answer may only be sent once the dialog is up; before that there is nothing to
        // accept or dismiss.
        ASSERT_TRUE(opened.WaitForCount(1));
        EXPECT_EQ(opened.All(), std::vector<std::string>{row.opened});
        ASSERT_TRUE(HandleJavaScriptDialog(page, row.accept, row.promptText));
        ASSERT_TRUE(closed.WaitForCount(1));
        EXPECT_EQ(closed.All(), std::vector<std::string>{row.closed});
        // The page's script goes on only after the dialog has closed and then stores its result,
        // which can be later than the closing event. Hence the waiting probe and not a plain read.
        EXPECT_EQ(tab.Text(WaitForValue("__result")), row.result);
    }
    EXPECT_FALSE(HandleJavaScriptDialog(page, true)) << "no dialog is open";
}

TEST(Breakpoints, PauseThePageAndAFrameAttachedLaterUntilRemovedOrInactive)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    Calls pauses;
    ASSERT_TRUE(SetDebuggerPausedHandler(
        page,
        [&pauses](const std::string& tag, const std::string& label, const std::string&, const std::string& callFrameId,
                  ConnectionId, const std::string& sessionId, ConnectionKey) {
            // The session is empty for the page itself, so a pause there reads paused|return
            // line||frame, while one in the frame has the session between the last two bars.
            pauses.Add(tag + "|" + label + "|" + sessionId + "|" + (callFrameId.empty() ? "no frame" : "frame"));
        },
        "paused"));
    ASSERT_TRUE(SetBreakpointsActive(page, true));
    BreakpointLocation location;
    // The pattern is tied to the end of the address only, so the page's and the frame's copy of
    // the script both match whatever comes before /app.js.
    location.url = R"(/app\.js$)";
    location.isRegex = true;
    // The protocol counts lines from 0, so this is the second line of the script.
    location.lineNumber = 1;
    location.label = "return line";
    // Set before anything is loaded: the page has to apply it to a script that arrives later, and
    // the frame has to be given it when it attaches.
    const std::string id = SetBreakpointByUrl(page, location);
    ASSERT_FALSE(id.empty());

    ASSERT_TRUE(tab.Load("/frames.html"));
    const std::string frame = tab.FrameContext();
    const std::string frameSession(KeySessionPart(frame));
    // The evaluation can only give its value if the script runs on after the pause, so a page left
    // paused would fail here and not just in the comparison of the calls.
    EXPECT_EQ(tab.Text("hit(1)"), "2");
    EXPECT_EQ(tab.Text("hit(2)", frame), "3");
    EXPECT_EQ(pauses.All(), (std::vector<std::string>{"paused|return line||frame",
                                                      "paused|return line|" + frameSession + "|frame"}))
        << "the frame's copy of the script pauses too";

    ASSERT_TRUE(RemoveBreakpoint(page, id));
    EXPECT_EQ(tab.Text("hit(3)"), "4");
    EXPECT_EQ(tab.Text("hit(3)", frame), "4");
    EXPECT_EQ(pauses.All().size(), 2u) << "removed from the page and the frame";

    // The breakpoint is put back first, so the silence that follows can only come from the
    // inactive state and not from a missing breakpoint.
    ASSERT_FALSE(SetBreakpointByUrl(page, location).empty());
    ASSERT_TRUE(SetBreakpointsActive(page, false));
    EXPECT_EQ(tab.Text("hit(4)"), "5");
    EXPECT_EQ(tab.Text("hit(4)", frame), "5");
    EXPECT_EQ(pauses.All().size(), 2u) << "inactive breakpoints let it run";
    ASSERT_TRUE(SetBreakpointsActive(page, true));
    // Switching breakpoints on again is enough; the one set above was kept while inactive. One
    // more pause on top of the two from the start makes three.
    EXPECT_EQ(tab.Text("hit(5)", frame), "6");
    EXPECT_EQ(pauses.All().size(), 3u);
}

TEST(PageHandlers, ASecondRegistrationReplacesTheFirst)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    ASSERT_TRUE(tab.Load("/plain.html"));
    Calls calls;
    // One callback serves both registrations, so the tag is the only thing that tells which of
    // them was called.
    const auto record = [&calls](const std::string& type, const std::string& argumentType, double, std::int64_t,
                                 const std::string& text, bool, const std::string& tag) {
        calls.Add(type + "|" + argumentType + "|" + text + "|" + tag);
    };
    ASSERT_TRUE(SetConsoleHandler(page, record, "first"));
    ASSERT_TRUE(SetConsoleHandler(page, record, "second"));
    ASSERT_EQ(tab.Text("console.log('hello 中文'), 'logged'"), "logged");
    ASSERT_TRUE(calls.WaitForCount(1));
    // Sent only after the first call has arrived. Had the first registration survived, its tag
    // would turn up in the exact comparison below.
    ASSERT_EQ(tab.Text("console.info('done'), 'logged'"), "logged");
    ASSERT_TRUE(calls.WaitForCount(2));
    EXPECT_EQ(calls.All(), (std::vector<std::string>{"log|string|hello 中文|second", "info|string|done|second"}));
}

TEST(PageHandlers, FrameStoppedFiresForTheLoadedFrameWithItsTag)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    Calls calls;
    ASSERT_TRUE(SetFrameStoppedHandler(
        tab.Page(),
        [&calls](std::int64_t time, const std::string& frameKey, const std::string& tag) {
            // The time differs from run to run, so only its being positive is recorded. The frame
            // key is compared in full with the tab's id joined to an empty session, the key of the
            // page itself.
            calls.Add(frameKey + "|" + tag + "|" + (time > 0 ? "timed" : "untimed"));
        },
        "stopped"));
    ASSERT_TRUE(tab.Load("/plain.html"));
    ASSERT_TRUE(calls.WaitForCount(1));
    EXPECT_EQ(calls.All(), std::vector<std::string>{JoinKey(tab.Id(), {}) + "|stopped|timed"});
}

TEST(PageHandlers, FileChooserAsksOnlyTheLatestHandler)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    ASSERT_TRUE(tab.Load("/plain.html"));
    // With interception on, the click below raises an event for the handler in place of the
    // browser's own file dialog.
    ASSERT_TRUE(SetFileChooserInterception(page, true));
    Calls calls;
    const auto record = [&calls](std::string&, bool single, const std::string& tag) {
        calls.Add(std::string(single ? "single" : "multiple") + "|" + tag);
    };
    ASSERT_TRUE(SetFileChooserHandler(page, record, "one"));
    ASSERT_TRUE(SetFileChooserHandler(page, record, "two"));
    // `multiple` is set on the input, so the handler gets single == false and records "multiple".
    ASSERT_EQ(tab.Text("(() => { const i = document.createElement('input'); i.type = 'file'; i.multiple = true; "
                       "document.body.append(i); i.click(); return 'clicked'; })()"),
              "clicked");
    ASSERT_TRUE(calls.WaitForCount(1));
    EXPECT_EQ(calls.All(), std::vector<std::string>{"multiple|two"});
}

// Gives bare names, subfolders included, sorted because a directory is listed in no fixed order. A
// folder that doesn't exist makes the iterator throw.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Read in binary so no line ending is changed. A file that can't be opened gives an empty text.
std::string ContentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Downloads, AllowedGoIntoTheFolderAndDeniedNowhere)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    ASSERT_TRUE(tab.Load("/plain.html"));
    Calls calls;
    ASSERT_TRUE(SetDownloadHandler(
        page, [&calls](const std::string&, const std::string& url, const std::string& tag) { calls.Add(url + "|" + tag); },
        "download"));
    const std::string url = CommandsBed().Url("/download.bin");

    korvex::test::TempFolder allowed;
    ASSERT_TRUE(SetDownloadBehavior(page, DownloadBehavior::Allow, allowed.Path().string()));
    page.Navigate(url);
    ASSERT_TRUE(calls.WaitForCount(1));
    EXPECT_EQ(calls.All(), std::vector<std::string>{url + "|download"});
    // The handler is called when the download starts, so the file has to be waited for. The list
    // must match exactly: a partial file under another name keeps the wait going.
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(allowed.Path()) == std::vector<std::string>{"dl.bin"}; }))
        << "the partial file is renamed once complete";
    EXPECT_EQ(ContentOf(allowed.Path() / "dl.bin"), "downloaded bytes");

    // A folder that does not exist yet: the browser accepts it and makes it.
    const std::filesystem::path fresh = allowed.Path() / "not" / "yet";
    ASSERT_TRUE(SetDownloadBehavior(page, DownloadBehavior::Allow, fresh.string()));
    page.Navigate(url);
    ASSERT_TRUE(calls.WaitForCount(2));
    // The existence check comes first because FilesIn throws on a missing folder, and the browser
    // makes this one only as the download proceeds.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(fresh) && FilesIn(fresh) == std::vector<std::string>{"dl.bin"}; }));

    // Checked once the browser has called the download off: no late write can follow.
    const ProtocolTraceFile trace;
    ASSERT_TRUE(SetDownloadBehavior(page, DownloadBehavior::Deny));
    page.Navigate(url);
    // The handler is told of a denied download too, which makes this the third call.
    ASSERT_TRUE(calls.WaitForCount(3));
    ASSERT_TRUE(WaitUntil([&] {
        return trace.Count(page.connectionId, "recv", {"Page.downloadProgress", "\"state\":\"canceled\""}) > 0;
    }));
    // "not" is the top of the folder path made for the second download; a denied download that was
    // written all the same would show up as a further name in one of the two lists.
    EXPECT_EQ(FilesIn(allowed.Path()), (std::vector<std::string>{"dl.bin", "not"}));
    EXPECT_EQ(FilesIn(fresh), std::vector<std::string>{"dl.bin"});
}

}  // namespace
}  // namespace korvex::devtools::testing
