#include "devtools/session/BrowserStartup.h"

#include "devtools/cdp/Automation.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/launch/ListeningSockets.h"
#include "tests/devtools/launch/StartedProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvex::devtools {
namespace {

using testing::StartedProcess;
using korvex::test::TempFolder;

const std::vector<std::string> kHeadless = {"--headless=new", "--disable-gpu", "--disable-background-networking",
                                            "--disable-component-update", "--disable-sync"};

// Processes whose command line names `text`, such as a profile folder.
int CountProcessesNaming(const std::string& text)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline");
        const std::string commandLine{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (commandLine.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

class BrowserStartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitAutomation({}); }
};

TEST_F(BrowserStartupTest, StartsABrowserOnAFreePortThenAttachesToIt)
{
    const std::string chromium = FindChromePath();
    ASSERT_FALSE(chromium.empty()) << "the installed Chromium is found";
    const int port = korvex::test::UnusedPort();
    TempFolder runDirectory;

    PageSession session;
    const int processId = InitialiseBrowser(session, chromium, port, runDirectory.Path(), kHeadless);
    StartedProcess browser(processId);
    ASSERT_GT(processId, 0);
    EXPECT_TRUE(std::filesystem::is_directory(runDirectory.Path() / "缓存数据" / std::to_string(port)));
    EXPECT_FALSE(IsPortFree(port));
    EXPECT_EQ(GetListeningProcessId(port), processId);
    {
        std::optional<PageSession::Lease> lease = session.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->Page().GetTargetType(), "page") << "the first page target is the current page";
        EXPECT_TRUE(lease->Page().Evaluate("1+1"));
    }

    // A second initialisation, as after a restart of the program: the path is not even needed.
    for (const std::string& path : {chromium, std::string()}) {
        TempFolder laterRunDirectory;
        PageSession later;
        EXPECT_EQ(InitialiseBrowser(later, path, port, laterRunDirectory.Path(), kHeadless), processId) << path;
        EXPECT_FALSE(std::filesystem::exists(laterRunDirectory.Path() / "缓存数据")) << "no profile folder made";
        EXPECT_EQ(CountProcessesNaming(laterRunDirectory.Path().string()), 0) << "no second browser started";
        std::optional<PageSession::Lease> lease = later.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->Page().GetTargetType(), "page");
    }
}

// A program that ends in its first second still counts as started, so that case looks for page
// targets for about ten seconds before it fails.
TEST_F(BrowserStartupTest, APathThatIsNoBrowserFails)
{
    const int port = korvex::test::UnusedPort();
    TempFolder runDirectory;
    const std::filesystem::path exitsAtOnce = runDirectory.Write("chrome", "#!/bin/sh\nexit 0\n", true);
    for (const std::string& path : {std::string(), (runDirectory.Path() / "missing").string(), exitsAtOnce.string()}) {
        PageSession session;
        EXPECT_EQ(InitialiseBrowser(session, path, port, runDirectory.Path(), kHeadless), 0) << path;
        std::optional<PageSession::Lease> lease = session.Acquire();
        ASSERT_TRUE(lease);
        EXPECT_TRUE(lease->Page().GetTargetType().empty()) << "the current page stays blank: " << path;
        EXPECT_TRUE(IsPortFree(port));
    }
}

}  // namespace
}  // namespace korvex::devtools
