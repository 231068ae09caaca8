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
    while (!lock.try_lock_for(onWindowThread ? 10ms : 50ms)) {
        if (onWindowThread)
            platform::ProcessWindowEvents();
        else if (platform::StopRequested())
            return std::nullopt;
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
        platform::Pause(100);
        platform::ProcessWindowEvents();
    }
    return false;
}

}  // namespace korvex::devtools
