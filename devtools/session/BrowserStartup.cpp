#include "devtools/session/BrowserStartup.h"

#include "devtools/launch/ChromeLauncher.h"
#include "devtools/launch/DesktopEntry.h"
#include "devtools/launch/ListeningSockets.h"
#include "devtools/session/BrowserProbe.h"
#include "platform/core/Log.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/Worker.h"

namespace korvex::devtools {

namespace {

// The initial page may take very long on a slow machine; the user can always click again.
constexpr int kInitialPageTimeoutMs = 6'000'000;

int Fail(BrowserStartReport* report, BrowserStartFailure failure, std::string detail)
{
    if (platform::StopRequested()) {
        failure = BrowserStartFailure::Stopped;
        detail = "stopped: " + detail;
    }
    platform::LogWarning("browser", "initialisation failed: " + detail);
    if (report)
        *report = {failure, std::move(detail)};
    return 0;
}

}  // namespace

int InitialiseBrowser(PageSession& session, const std::string& chromePath, int port,
                      const std::filesystem::path& runDirectory, const std::vector<std::string>& extraArguments,
                      BrowserStartReport* report)
{
    if (report)
        *report = {};
    std::optional<PageSession::Lease> lease = session.Acquire();
    if (!lease)
        return Fail(report, BrowserStartFailure::Stopped, "the page was still in use");
    lease->Browser().SetPort(port, kTransportFetch);
    const std::string where = "port " + std::to_string(port);

    if (IsPortFree(port)) {
        if (chromePath.empty() || !IsExecutableFile(chromePath))
            return Fail(report, BrowserStartFailure::NoBrowserAtPath, "no executable at \"" + chromePath + "\"");
        const std::filesystem::path profileFolder = runDirectory / "缓存数据" / std::to_string(port);
        platform::CreateDirectoryPath(profileFolder);
        pid_t processId = 0;
        if (!LaunchChrome(chromePath, port, profileFolder, LaunchOptions{}, extraArguments, processId))
            return Fail(report, BrowserStartFailure::NotStarted,
                        "\"" + chromePath + "\" could not be started with the profile " + profileFolder.string());
        // A browser gone within its first second gives no browser, whatever page may show up later.
        if (processId == 0)
            return Fail(report, BrowserStartFailure::ExitedAtStart, "\"" + chromePath + "\" exited at start");
        if (!WaitForPage(*lease, kInitialPageTimeoutMs))
            return Fail(report, BrowserStartFailure::NoPage, "no page target loaded on " + where);
        platform::LogInfo("browser", "started \"" + chromePath + "\" as process " + std::to_string(processId) + " on " +
                                         where + " with the profile " + profileFolder.string());
        return static_cast<int>(processId);
    }

    // Something listens already. Only a browser's DevTools endpoint is attached to: anything else
    // would be handed requests it does not understand.
    if (!AnswersAsBrowser(lease->Browser()))
        return Fail(report, BrowserStartFailure::PortNotDevTools, where + " is held by something that is no browser");
    DevToolsPage scratch;
    lease->Browser().GetFirstPage(scratch);
    if (!WaitForPage(*lease, kInitialPageTimeoutMs))
        return Fail(report, BrowserStartFailure::NoPage, "no page target loaded on " + where);
    const pid_t processId = GetListeningProcessId(port);
    platform::LogInfo("browser", "attached to the browser on " + where + " (process " + std::to_string(processId) + ")");
    return static_cast<int>(processId);
}

}  // namespace korvex::devtools
