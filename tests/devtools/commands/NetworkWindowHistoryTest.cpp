// Network switches, the window, the connection, history, resources and file inputs against a
// headless Chromium.
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/ConnectionLists.h"
#include "devtools/commands/DevToolsCommands.h"
#include "tests/devtools/commands/support/CommandsTestBed.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace korvex::devtools::testing {
namespace {

// Builds a script whose promise always ends in text: the body, or 'failed' when the request is
// refused. A blocked request can thus be compared like any other. The path goes between single
// quotes and must not contain one.
std::string Fetch(const std::string& path)
{
    return "fetch('" + path + "').then(r => r.text()).catch(() => 'failed')";
}

TEST(NetworkSwitches, BlockedUrlsExtraHeadersAndTheCache)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.Load("/plain.html"));
    DevToolsPage& page = tab.Page();
    // Stays enabled until the last switch has been put back at the end of the test.
    ASSERT_TRUE(EnableNetwork(page));

    ASSERT_TRUE(SetBlockedUrls(page, {"*blocked*"}));
    EXPECT_EQ(tab.Text(Fetch("/blocked.txt")), "failed");
    EXPECT_EQ(tab.Text(Fetch("/allowed.txt")), "text");
    // Counted by the server, so the request was stopped in the browser and not merely answered
    // with an error. The allowed path shows that fetching as such still works.
    EXPECT_EQ(ServedCount("/blocked.txt"), 0);
    // An empty list lifts the block; the same path now succeeds.
    ASSERT_TRUE(SetBlockedUrls(page, {}));
    EXPECT_EQ(tab.Text(Fetch("/blocked.txt")), "text");

    ASSERT_TRUE(SetExtraHeaders(page, {{"X-Extra", "extra value 1"}}));
    EXPECT_EQ(tab.Text(Fetch("/headers.txt")), "text");
    // Read on the server's side, so the header really travelled with the request.
    EXPECT_EQ(LastExtraHeader(), "extra value 1");
    ASSERT_TRUE(SetExtraHeaders(page, {}));

    // The server's count runs on across requests, so the checks below are relative to its value at
    // this point.
    const int before = ServedCount("/cached.txt");
    EXPECT_EQ(tab.Text(Fetch("/cached.txt")), "cached");
    EXPECT_EQ(tab.Text(Fetch("/cached.txt")), "cached");
    EXPECT_EQ(ServedCount("/cached.txt"), before + 1) << "the second came from the cache";
    ASSERT_TRUE(SetCacheDisabled(page, true));
    EXPECT_EQ(tab.Text(Fetch("/cached.txt")), "cached");
    EXPECT_EQ(ServedCount("/cached.txt"), before + 2) << "with the cache off it is asked again";
    ASSERT_TRUE(SetCacheDisabled(page, false));
    ASSERT_TRUE(DisableNetwork(page));
}

TEST(NetworkSwitches, AFrameStoppedSinceItsLoad)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    // Taken before the load, so that the frame's stop falls after it.
    const std::int64_t start = MillisecondClock();
    ASSERT_TRUE(tab.Load("/plain.html"));
    // The page's own frame goes by the tab's id, and the second part of the key is empty because
    // no separate session is involved.
    const std::string frameKey = JoinKey(tab.Id(), {});
    EXPECT_TRUE(WaitUntil([&] { return FrameStoppedSince(tab.Page(), frameKey, start); }));
    // A minute in the future no stop can have happened yet, so the frame's earlier stop must not
    // count. An unknown frame likewise gives false.
    EXPECT_FALSE(FrameStoppedSince(tab.Page(), frameKey, MillisecondClock() + 60000));
    EXPECT_FALSE(FrameStoppedSince(tab.Page(), JoinKey("no such frame", {}), start));
}

TEST(Window, BoundsAndStateOfThePagesWindow)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    DevToolsPage& page = tab.Page();
    const std::int64_t windowId = GetWindowForTarget(page);
    ASSERT_NE(windowId, 0);
    ASSERT_TRUE(SetWindowBounds(page, 20, 30, 640, 480));
    WindowBounds bounds;
    // Asked with the window id here and without it further down; both must lead to the page's
    // window.
    ASSERT_TRUE(GetWindowBounds(page, bounds, windowId));
    EXPECT_EQ(bounds.left, 20);
    EXPECT_EQ(bounds.top, 30);
    EXPECT_EQ(bounds.width, 640);
    EXPECT_EQ(bounds.height, 480);
    EXPECT_EQ(bounds.windowState, "normal");
    ASSERT_TRUE(SetWindowState(page, "maximized"));
    ASSERT_TRUE(GetWindowBounds(page, bounds));
    EXPECT_EQ(bounds.windowState, "maximized");
    // Leaves the window in the normal state rather than maximized.
    ASSERT_TRUE(SetWindowState(page, "normal"));
}

TEST(Window, TheConnectionStateFollowsTheConnection)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    // Never connected, so it has a state of its own, distinct from closed, and there is nothing to
    // close.
    DevToolsPage fresh;
    EXPECT_EQ(ConnectionState(fresh), PageConnectionState::None);
    EXPECT_FALSE(CloseConnectionNow(fresh));
    DevToolsPage& page = tab.Page();
    EXPECT_EQ(ConnectionState(page), PageConnectionState::Open);
    ASSERT_TRUE(CloseConnectionNow(page));
    // The closing may be noticed only after the call has returned, so the state is polled.
    EXPECT_TRUE(WaitUntil([&] { return ConnectionState(page) == PageConnectionState::Closed; }));
    EXPECT_TRUE(page.EnsureConnected()) << "the next operation connects again";
}

TEST(History, TwoNavigationsAndBack)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.Load("/plain.html"));
    // The query alone makes this a different URL, and so a second history entry.
    ASSERT_TRUE(tab.Load("/plain.html?two"));
    std::vector<HistoryEntry> entries;
    const int current = GetNavigationHistory(tab.Page(), entries);
    // The tab may have entries from before these loads, so the test counts back from the newest
    // one. With three entries, current is 2 and the first load is at 1. The check also guards the
    // index below.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(current, static_cast<int>(entries.size()) - 1);
    EXPECT_EQ(entries[current].url, CommandsBed().Url("/plain.html?two"));
    EXPECT_EQ(entries[current - 1].url, CommandsBed().Url("/plain.html"));
    EXPECT_EQ(entries[current - 1].title, "plain");
    ASSERT_TRUE(NavigateToHistoryEntry(tab.Page(), entries[current - 1].id));
    // Going back is only started by the command, so the page's address is polled.
    EXPECT_TRUE(WaitUntil([&] { return tab.Text("location.href") == CommandsBed().Url("/plain.html"); }));
    EXPECT_FALSE(NavigateToHistoryEntry(tab.Page(), 999999));
}

TEST(Resources, ThePagesAndTheFramesResourcesWithTheirFrameKeys)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.Load("/frames.html"));
    std::vector<PageResource> resources;
    ASSERT_TRUE(GetResourceTree(tab.Page(), resources));
    // Compares full URLs: the page and its frame load a script with the same path from different
    // sites, and only the host tells the two apart.
    const auto find = [&](const std::string& url) {
        return std::find_if(resources.begin(), resources.end(), [&](const PageResource& r) { return r.url == url; });
    };
    const auto own = find(CommandsBed().Url("/app.js"));
    ASSERT_NE(own, resources.end());
    EXPECT_EQ(own->frameKey, JoinKey(tab.Id(), {}));
    EXPECT_EQ(own->type, "Script");
    const auto frames = find(CommandsBed().CrossSiteUrl("/app.js"));
    ASSERT_NE(frames, resources.end());
    // The frame comes from another site and has its own session, so its key carries a session part
    // that must match the one of the frame's context. The page's own script above has a key
    // without one.
    EXPECT_EQ(KeySessionPart(frames->frameKey), KeySessionPart(tab.FrameContext()));
    EXPECT_FALSE(KeySessionPart(frames->frameKey).empty());
}

TEST(FileInputs, FilesAreSetOnTheInputTheSelectorFinds)
{
    Tab tab;
    ASSERT_TRUE(tab.Opened());
    ASSERT_TRUE(tab.Load("/upload.html"));
    // Must live until the end of the test, because the browser is given paths to the files in this
    // folder.
    korvex::test::TempFolder folder;
    std::vector<std::string> files;
    for (const char* name : {"a.txt", "b 中.txt"}) {
        files.push_back((folder.Path() / name).string());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its path is used. The second name covers a space and non-ASCII
        // characters in a path.
        std::ofstream(files.back()) << name;
    }
    ASSERT_TRUE(SetFileInputFiles(tab.Page(), files, "#files"));
    EXPECT_EQ(tab.Text("[...document.getElementById('files').files].map(f => f.name).join('|')"), "a.txt|b 中.txt");
    EXPECT_FALSE(SetFileInputFiles(tab.Page(), files, "#nothing"));
    // The index counts from 0, so 1 asks for a second match.
    EXPECT_FALSE(SetFileInputFiles(tab.Page(), files, "#files", 1)) << "only one input matches";
}

}  // namespace
}  // namespace korvex::devtools::testing
