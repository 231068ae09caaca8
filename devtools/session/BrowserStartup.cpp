/*
 * Brings up a browser on a port under one page lease, by starting a program when the port is free
 * and by attaching otherwise. Both ways end in WaitForPage, which opens the tab and waits for its
 * load; a fresh start first polls until the endpoint answers. Failures go through Fail, which
 * logs, fills the report and yields the 0 that is returned.
 */
#include "devtools/session/BrowserStartup.h"

#include "devtools/launch/ChromeLauncher.h"
#include "devtools/launch/DesktopEntry.h"
#include "devtools/launch/ListeningSockets.h"
#include "devtools/session/BrowserProbe.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/RunDirectory.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <chrono>

namespace korvex::devtools {

namespace {

constexpr int kAnswerPollMs = 200;

int Fail(BrowserStartReport* report, BrowserStartFailure failure, std::string detail)
{
    // A wait cut short by a stop looks like a time-out to the caller, so the stop replaces
    // whatever reason was passed in.
    if (platform::StopRequested()) {
        failure = BrowserStartFailure::Stopped;
        detail = "stopped: " + detail;
    }
    platform::LogWarning("browser", "initialisation failed: " + detail);
    if (report)
        *report = {failure, std::move(detail)};
    return 0;
}

// Waits until the browser's endpoint answers as a browser; the time left of `timeoutMs`, 0 when it
// never did.
int WaitForAnswer(DevToolsBrowser& browser, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    const auto left = [&] {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Clamped at 0, since a probe or pause may run past the limit.
        return std::max(0, timeoutMs - static_cast<int>(spent.count()));
    };
    while (left() > 0 && !platform::StopRequested()) {
        // An answer arriving just as time runs out still counts: at least 1 is returned, because 0
        // means that none came.
        if (AnswersAsBrowser(browser))
            return std::max(1, left());
        platform::Pause(kAnswerPollMs);
    }
    return 0;
}

std::string Seconds(int ms)
{
    // Whole seconds, the remainder dropped: 60000 gives "60 s".
    return std::to_string(ms / 1000) + " s";
}

void Tell(const BrowserStepSink& step, BrowserStartStep what)
{
    // Calling an empty std::function would throw, and the sink is optional.
    if (step)
        step(what);
}

}  // namespace

int InitialiseBrowser(PageSession& session, const std::string& chromePath, int port,
                      const std::filesystem::path& runDirectory, const std::vector<std::string>& extraArguments,
                      BrowserStartReport* report, const BrowserStepSink& step)
{
    // Clears what an earlier run left in the report, so success reads as None.
    if (report)
        *report = {};
    // Held until the function returns, so no other user can drive the page between the launch and
    // the load.
    std::optional<PageSession::Lease> lease = session.Acquire();
    if (!lease)
        return Fail(report, BrowserStartFailure::Stopped, "the page was still in use");
    // Must come before the probe and WaitForPage, which both work through this browser object and
    // its port.
    lease->Browser().SetPort(port, kTransportFetch);
    const std::string where = "port " + std::to_string(port);

    if (IsPortFree(port)) {
        Tell(step, BrowserStartStep::Starting);
        // The path is checked only here; attaching to a listening browser works even with an empty
        // one.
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
        Tell(step, BrowserStartStep::Connecting);
        // The answer and the tab share one limit: if the browser answers after 12 s, about 48 s
        // remain for the page to load.
        const int left = WaitForAnswer(lease->Browser(), kInitialPageTimeoutMs);
        if (left == 0)
            return Fail(report, BrowserStartFailure::NoPage,
                        "the browser did not answer on " + where + " within " + Seconds(kInitialPageTimeoutMs));
        if (!WaitForPage(*lease, left))
            return Fail(report, BrowserStartFailure::NoPage,
                        "no tab of its own could be opened or loaded on " + where + " within " + Seconds(kInitialPageTimeoutMs));
        platform::LogInfo("browser", "started \"" + chromePath + "\" as process " + std::to_string(processId) + " on " +
                                         where + " with the profile " + profileFolder.string());
        return static_cast<int>(processId);
    }

    // Something listens already. Only a browser's DevTools endpoint is attached to: anything else
    // would be handed requests it does not understand.
    Tell(step, BrowserStartStep::Connecting);
    // Asked once, without polling: a listener that does not answer now is refused.
    if (!AnswersAsBrowser(lease->Browser()))
        return Fail(report, BrowserStartFailure::PortNotDevTools, where + " is held by something that is no browser");
    if (!WaitForPage(*lease, kInitialPageTimeoutMs))
        return Fail(report, BrowserStartFailure::NoPage,
                    "no tab of its own could be opened or loaded on " + where + " within " + Seconds(kInitialPageTimeoutMs));
    // Nothing was launched on this path, so the id comes from whoever listens on the port.
    const pid_t processId = GetListeningProcessId(port);
    platform::LogInfo("browser", "attached to the browser on " + where + " (process " + std::to_string(processId) + ")");
    return static_cast<int>(processId);
}

}  // namespace korvex::devtools
