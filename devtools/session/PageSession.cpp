#include "devtools/session/PageSession.h"

#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <chrono>

namespace korvex::devtools {

std::optional<PageSession::Lease> PageSession::Acquire()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(mutex_, std::defer_lock);
    const bool onWindowThread = platform::IsWindowThread();
    // Short slices on the system clock: that wait is pthread_mutex_timedlock, which ThreadSanitizer
    // follows (it does not follow the steady clock's pthread_mutex_clocklock and then takes the
    // unlock for a fault); a step of the clock only lengthens or shortens one slice.
    while (!lock.try_lock_until(std::chrono::system_clock::now() + (onWindowThread ? 10ms : 50ms))) {
        // On the window's thread the stop is the window closing: the program must not wait for
        // a worker's step on the page before it can end.
        if (platform::StopRequested())
            return std::nullopt;
        if (onWindowThread)
            platform::ProcessWindowEvents();
    }
    return Lease(*this, std::move(lock));
}

bool WaitForPage(PageSession::Lease& lease, int timeoutMs)
{
    DevToolsBrowser& browser = lease.Browser();
    int pageTargets = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        pageTargets = browser.CountPageTargets();
        if (pageTargets > 0 || platform::StopRequested())
            break;
        platform::Pause(2000);
    }
    if (pageTargets > 1)
        browser.CloseExtraTargets();

    // ListTargets lists page targets only: the first one becomes the current page.
    std::vector<DevToolsPage> targets;
    if (browser.ListTargets(targets) == 0)
        return false;
    platform::ProcessWindowEvents();
    lease.Page() = targets.front();

    const auto start = std::chrono::steady_clock::now();
    while (!platform::StopRequested()) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return false;
        if (lease.Page().IsLoadComplete())
            return true;
        // A browser that has gone will never load the page; that need not take the whole time-out.
        if (!platform::StopRequested() && !lease.Page().EnsureConnected())
            return false;
        platform::Pause(100);
        platform::ProcessWindowEvents();
    }
    return false;
}

}  // namespace korvex::devtools
