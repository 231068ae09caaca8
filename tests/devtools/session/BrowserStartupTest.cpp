#include "devtools/session/BrowserStartup.h"

#include "devtools/cdp/Automation.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/launch/ListeningSockets.h"
#include "tests/devtools/launch/StartedProcess.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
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
        // Entries that are no process, or whose process has just ended, read as empty and do not
        // count. Arguments in cmdline are separated by zero bytes, so the text must lie within one
        // argument, and it must not be empty, because an empty text is found everywhere.
        std::ifstream file(entry.path() / "cmdline");
        const std::string commandLine{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (commandLine.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

// A local HTTP endpoint standing in for whatever holds a DevTools port: handlers are set on `server`
// before Serve, and it is served until Stop or its end.
class StandInEndpoint {
public:
    // The thread's function holds this object's address, so the endpoint can be neither copied nor
    // assigned.
    StandInEndpoint() = default;
    StandInEndpoint(const StandInEndpoint&) = delete;
    StandInEndpoint& operator=(const StandInEndpoint&) = delete;
    ~StandInEndpoint() { Stop(); }

    // Binds a free port on the loopback address and serves on it; the port, or 0 when none was bound.
    int Serve()
    {
        // Binding comes before the thread starts, so the port is known to the caller and already
        // reserved when listening begins.
        const int port = server.bind_to_any_port("127.0.0.1");
        if (port > 0) {
            serving_ = std::thread([this] { server.listen_after_bind(); });
            // Waiting for the running state lets a Stop() that follows at once reach a server that
            // is really listening.
            testing::WaitUntil([this] { return server.is_running(); });
        }
        return port;
    }

    void Stop()
    {
        server.stop();
        // The joinable check allows Stop() without a successful Serve(), and a second Stop() from
        // the destructor after an explicit one. Joining is required, since destroying a joinable
        // std::thread ends the program.
        if (serving_.joinable())
            serving_.join();
    }

    httplib::Server server;

private:
    std::thread serving_;
};

class BrowserStartupTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, with default settings.
    static void SetUpTestSuite() { InitAutomation({}); }
};

TEST_F(BrowserStartupTest, StartsABrowserOnAFreePortThenAttachesToIt)
{
    const std::string chromium = FindChromePath();
    ASSERT_FALSE(chromium.empty()) << "the installed Chromium is found";
    const int port = korvex::test::UnusedPort();
    TempFolder runDirectory;

    PageSession session;
    BrowserStartReport report;
    std::vector<BrowserStartStep> steps;
    const auto step = [&](BrowserStartStep what) { steps.push_back(what); };
    const int processId = InitialiseBrowser(session, chromium, port, runDirectory.Path(), kHeadless, &report, step);
    StartedProcess browser(processId);
    ASSERT_GT(processId, 0);
    EXPECT_EQ(report.failure, BrowserStartFailure::None);
    // The order of the steps tells a fresh start from an attachment: Starting then Connecting
    // here, Connecting alone for the later sessions below.
    EXPECT_EQ(steps, (std::vector<BrowserStartStep>{BrowserStartStep::Starting, BrowserStartStep::Connecting}));
    // The profile folder is named after the port, so browsers on different ports under one run
    // directory would not share a profile.
    EXPECT_TRUE(std::filesystem::is_directory(runDirectory.Path() / "缓存数据" / std::to_string(port)));
    EXPECT_FALSE(IsPortFree(port));
    // The returned id has to be that of the process that owns the listening socket, not of a
    // launcher in between.
    EXPECT_EQ(GetListeningProcessId(port), processId);
    std::vector<std::string> ownTabs;
    // Returns the id of the session's current tab after checking that it is a page and evaluates
    // script. The lease ends with the call, so the session is free again for the next
    // initialisation.
    const auto ownTab = [&](PageSession& of) {
        std::optional<PageSession::Lease> lease = of.Acquire();
        EXPECT_TRUE(lease);
        EXPECT_EQ(lease->Page().GetTargetType(), "page");
        EXPECT_TRUE(lease->Page().Evaluate("1+1"));
        return lease->Page().targetId;
    };
    DevToolsBrowser browserTargets;
    browserTargets.SetPort(port, kTransportFetch);
    std::vector<std::string> before;
    // Listed before any further session starts, so the two ids can be looked for again at the end.
    browserTargets.ListPageIds(before);
    ownTabs.push_back(ownTab(session));
    EXPECT_EQ(before.size(), 2u) << "the browser's own first tab, and the program's beside it";
    EXPECT_EQ(std::count(before.begin(), before.end(), ownTabs.back()), 1);

    // Initialised again, a program keeps its tab.
    EXPECT_EQ(InitialiseBrowser(session, chromium, port, runDirectory.Path(), kHeadless), processId);
    EXPECT_EQ(ownTab(session), ownTabs.front());

    // Other programs on the same browser, as after a restart: the path is not even needed. Each has
    // a tab of its own, and the tabs of the others stay open.
    for (const std::string& path : {chromium, std::string()}) {
        // A separate run directory makes a wrongly started second browser visible, as a profile
        // folder in it or as a process naming it.
        TempFolder laterRunDirectory;
        PageSession later;
        steps.clear();
        EXPECT_EQ(InitialiseBrowser(later, path, port, laterRunDirectory.Path(), kHeadless, nullptr, step), processId)
            << path;
        EXPECT_EQ(steps, std::vector<BrowserStartStep>{BrowserStartStep::Connecting});
        EXPECT_FALSE(std::filesystem::exists(laterRunDirectory.Path() / "缓存数据")) << "no profile folder made";
        EXPECT_EQ(CountProcessesNaming(laterRunDirectory.Path().string()), 0) << "no second browser started";
        const std::string tab = ownTab(later);
        // The new tab must differ from those of all earlier sessions, not just from the first.
        EXPECT_EQ(std::count(ownTabs.begin(), ownTabs.end(), tab), 0) << tab;
        ownTabs.push_back(tab);
    }
    std::vector<std::string> after;
    browserTargets.ListPageIds(after);
    // The first list holds two ids and ownTabs holds three, with the first session's tab in both,
    // so four different tabs must still be open, each listed once.
    for (const std::string& id : before)
        EXPECT_EQ(std::count(after.begin(), after.end(), id), 1) << id;
    for (const std::string& id : ownTabs)
        EXPECT_EQ(std::count(after.begin(), after.end(), id), 1) << id;
}

TEST_F(BrowserStartupTest, APathThatIsNoBrowserFailsAndSaysWhy)
{
    const int port = korvex::test::UnusedPort();
    TempFolder runDirectory;
    // Both files hold the same script and differ in the last argument of Write, so the two
    // expected failures come from permission to execute and not from content.
    const std::filesystem::path exitsAtOnce = runDirectory.Write("chrome", "#!/bin/sh\nexit 0\n", true);
    const std::filesystem::path notExecutable = runDirectory.Write("plain", "#!/bin/sh\nexit 0\n");
    const struct {
        std::string path;
        BrowserStartFailure failure;
    } cases[] = {
        {std::string(), BrowserStartFailure::NoBrowserAtPath},
        {(runDirectory.Path() / "missing").string(), BrowserStartFailure::NoBrowserAtPath},
        {notExecutable.string(), BrowserStartFailure::NoBrowserAtPath},
        {exitsAtOnce.string(), BrowserStartFailure::ExitedAtStart},
    };
    // All cases use the same port in turn, which works because each failed start has to leave it
    // free, as the last check confirms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PageSession session;
        BrowserStartReport report;
        EXPECT_EQ(InitialiseBrowser(session, c.path, port, runDirectory.Path(), kHeadless, &report), 0);
        EXPECT_EQ(report.failure, c.failure);
        EXPECT_FALSE(report.detail.empty());
        std::optional<PageSession::Lease> lease = session.Acquire();
        // An assertion rather than an expectation, because the next line dereferences the lease. A
        // failed start must still leave the session able to hand one out.
        ASSERT_TRUE(lease);
        EXPECT_TRUE(lease->Page().GetTargetType().empty()) << "the current page stays blank";
        EXPECT_TRUE(IsPortFree(port));
    }
}

// Something that is no browser holds the port: it is not attached to, and no page is waited for.
TEST_F(BrowserStartupTest, APortHeldByAnythingButABrowserIsNotAttachedTo)
{
    StandInEndpoint other;
    std::vector<std::string> paths;
    std::mutex pathsMutex;
    other.server.set_logger([&](const httplib::Request& request, const httplib::Response&) {
        // The logger runs on the server's threads, so additions to the list need the lock.
        std::lock_guard lock(pathsMutex);
        paths.push_back(request.path);
    });
    other.server.Get("/json/version", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"Browser":"","webSocketDebuggerUrl":""})", "application/json");
    });
    const int port = other.Serve();
    ASSERT_GT(port, 0);

    TempFolder runDirectory;
    PageSession session;
    BrowserStartReport report;
    EXPECT_EQ(InitialiseBrowser(session, FindChromePath(), port, runDirectory.Path(), kHeadless, &report), 0);
    EXPECT_EQ(report.failure, BrowserStartFailure::PortNotDevTools);
    // Stopping joins the serving thread, so paths can be read without the lock. It also ends the
    // logger's use of paths and its mutex, which are destroyed before the endpoint because they
    // are declared after it.
    other.Stop();
    // Exactly one request is expected: the version answer settles the matter, with no retry and no
    // attempt to list or open tabs.
    EXPECT_EQ(paths, std::vector<std::string>{"/json/version"});
    EXPECT_FALSE(std::filesystem::exists(runDirectory.Path() / "缓存数据")) << "no browser of its own was started";
}

// An endpoint that answers as a browser but opens no tab: the initialisation fails at once with the
// cause, and does not wait the whole minute for a page.
TEST_F(BrowserStartupTest, ABrowserThatOpensNoTabFailsAndSaysWhy)
{
    StandInEndpoint other;
    other.server.Get("/json/version", [](const httplib::Request&, httplib::Response& response) {
        // This answer passes the check that stopped the previous test, so the failure has to come
        // from the tab request below.
        response.set_content(R"({"Browser":"Chrome/1","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/browser/x"})",
                             "application/json");
    });
    other.server.Put("/json/new", [](const httplib::Request&, httplib::Response& response) { response.status = 500; });
    const int port = other.Serve();
    ASSERT_GT(port, 0);

    TempFolder runDirectory;
    PageSession session;
    BrowserStartReport report;
    EXPECT_EQ(InitialiseBrowser(session, FindChromePath(), port, runDirectory.Path(), kHeadless, &report), 0);
    EXPECT_EQ(report.failure, BrowserStartFailure::NoPage);
    // The detail must name the port in use, for example "port 40123" when the endpoint was bound
    // to 40123. No explicit Stop() is needed here, as the handlers capture nothing and the
    // endpoint's destructor ends the serving.
    EXPECT_NE(report.detail.find("port " + std::to_string(port)), std::string::npos) << report.detail;
}

}  // namespace
}  // namespace korvex::devtools
