/*
 * Starts real processes through LaunchChrome and looks at them through /proc, session ids and the
 * listening-socket helpers. Unusable paths come first, then a shell script that reports its
 * arguments in a file, and last an installed Chromium on an unused port. A launched id is handed
 * to a StartedProcess, whose destructor kills the process even when an assertion leaves the test
 * early. The report and the port become ready some time after the launch, so they are polled for
 * with WaitUntil.
 */
#include "devtools/launch/ChromeLauncher.h"

#include "devtools/launch/ListeningSockets.h"
#include "devtools/launch/ProcessState.h"
#include "platform/core/TextLines.h"
#include "tests/support/UnusedPort.h"
#include "tests/devtools/launch/StartedProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <fstream>
#include <iterator>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvex::devtools {
namespace {

using testing::WaitUntil;
using testing::StartedProcess;
using korvex::test::TempFolder;

// A file that cannot be opened gives an empty text. Reading up to the end of the stream also suits
// /proc files, whose reported size is 0.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(LaunchChrome, WrongPathFailsAtOnce)
{
    TempFolder folder;
    const auto profile = folder.Path() / "profile";
    const auto notAProgram = folder.Write("chrome.txt", "text");
    // This file has the executable flag, but its content is neither a program nor a `#!` script,
    // so a check of the permissions alone would let it through.
    const auto unrunnable = folder.Write("chrome", "\x7f" "garbage", true);
    for (const std::string& path : {std::string(), (folder.Path() / "missing").string(), folder.Path().string(),
                                   notAProgram.string(), unrunnable.string()}) {
        // A value other than 0 shows that a failed launch resets the id and does not merely leave
        // it alone.
        pid_t id = 4242;
        EXPECT_FALSE(LaunchChrome(path, 9333, profile, {}, {}, id)) << path;
        EXPECT_EQ(id, 0) << path;
    }
}

// A stand-in browser that records its arguments, then does what the test says (exec keeps its id).
class FakeBrowserTest : public ::testing::Test {
protected:
    // `printf` repeats its format for each argument, so "--x=a b" stays on one line. The report is
    // written under another name and then renamed, so whoever sees it exist can read it whole.
    // `thenWhat` runs after that.
    std::filesystem::path Browser(const std::string& thenWhat)
    {
        const auto report = folder.Path() / "report";
        return folder.Write("browser",
                            "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" > '" + report.string() + ".tmp'\n"
                            "mv '" + report.string() + ".tmp' '" + report.string() + "'\n" + thenWhat + "\n",
                            true);
    }

    // If the report does not appear in time, the expectation fails and the caller gets an empty
    // text.
    std::string Report()
    {
        const auto report = folder.Path() / "report";
        EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }));
        return ReadFile(report);
    }

    TempFolder folder;
};

TEST_F(FakeBrowserTest, StartsDetachedWithTheArgumentsAndMakesTheProfile)
{
    const auto browser = Browser("exec sleep 120");
    // Neither of the two folder levels exists yet, so the launch has to create both, with a name
    // outside ASCII.
    const auto profile = folder.Path() / "缓存数据" / "9333";
    pid_t id = 0;
    ASSERT_TRUE(LaunchChrome(browser.string(), 9333, profile, {}, {"--headless=new", "--x=a b"}, id));
    StartedProcess started(id);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    EXPECT_TRUE(IsProcessAlive(id));

    // The last argument tells whether the test runs as root; the lists match only if LaunchChrome
    // decides this in the same way.
    std::vector<std::string> expected = ChromeArguments(9333, profile, {}, {"--headless=new", "--x=a b"}, geteuid() == 0);
    EXPECT_EQ(platform::SplitLines(Report()), expected);

    // A session of its own, not our child, standard streams on /dev/null, nothing else inherited.
    EXPECT_TRUE(WaitUntil([&] { return ReadFile("/proc/" + std::to_string(id) + "/comm") == "sleep\n"; }));
    // An id equal to its session and group id marks the leader of both. StartedProcess depends on
    // the group when it signals `-id_`.
    EXPECT_EQ(getsid(id), id);
    EXPECT_EQ(getpgid(id), id);
    const std::string fd = "/proc/" + std::to_string(id) + "/fd/";
    for (const char* stream : {"0", "1", "2"})
        EXPECT_EQ(std::filesystem::read_symlink(fd + stream), "/dev/null") << stream;
    // Looked at after the shell has become `sleep`, because a shell may hold its script open on a
    // further descriptor. Sorting is needed since a directory is listed in no fixed order.
    std::vector<std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator(fd))
        open.push_back(entry.path().filename().string());
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{"0", "1", "2"}));
    std::string stat = ReadFile("/proc/" + std::to_string(id) + "/stat");
    // In "1234 (sleep) S 1 ..." the last ')' ends the name, and 4 characters further on, past ") S
    // ", the parent's id begins. Searching from the end keeps a name with brackets from misleading
    // it.
    const pid_t parent = std::stoi(stat.substr(stat.rfind(')') + 4));
    EXPECT_NE(parent, getpid());

    EXPECT_TRUE(started.End());
}

TEST_F(FakeBrowserTest, ProgramThatEndsAtOnceCountsAsStartedWithoutAnId)
{
    const auto browser = Browser("exit 0");
    pid_t id = 4242;
    EXPECT_TRUE(LaunchChrome(browser.string(), 9333, folder.Path() / "profile", {}, {}, id));
    const auto arguments = platform::SplitLines(Report());
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.front(), "--remote-debugging-port=9333");
    // Only a machine too busy to end a shell within a second would still see it running.
    if (id != 0) {
        StartedProcess started(id);
        EXPECT_TRUE(WaitUntil([&] { return !IsProcessAlive(id); }));
    }
}

TEST(LaunchChrome, RealBrowserListensOnThePort)
{
    const std::filesystem::path chromium = "/usr/bin/chromium";
    // Without an installed Chromium this test fails; it is not skipped.
    ASSERT_TRUE(std::filesystem::exists(chromium));
    TempFolder folder;
    const auto profile = folder.Path() / "缓存数据" / "profile";
    ASSERT_FALSE(std::filesystem::exists(profile));
    const int port = korvex::test::UnusedPort();
    ASSERT_GT(port, 0);
    // Makes sure that the port turning busy later on is caused by the browser started here.
    ASSERT_TRUE(IsPortFree(port));

    const std::vector<std::string> extra = {"--headless=new", "--disable-gpu", "--disable-background-networking",
                                            "--disable-component-update", "--disable-sync"};
    pid_t id = 0;
    // The result is kept and asserted after `browser` has taken the id, so an early return still
    // ends the process. An id of 0 makes End do nothing.
    const bool launched = LaunchChrome(chromium.string(), port, profile, {}, extra, id);
    StartedProcess browser(id);
    ASSERT_TRUE(launched);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(std::filesystem::is_directory(profile));

    EXPECT_TRUE(WaitUntil([&] { return !IsPortFree(port); }));
    const pid_t listener = GetListeningProcessId(port);
    EXPECT_GT(listener, 0);
    EXPECT_TRUE(IsProcessAlive(listener));
    // The process that holds the listening socket has to be the launched one itself, not a child
    // of it.
    EXPECT_EQ(listener, id);
    EXPECT_TRUE(IsProcessAlive(id));

    EXPECT_TRUE(browser.End());
    EXPECT_FALSE(IsProcessAlive(id));
}

}  // namespace
}  // namespace korvex::devtools
