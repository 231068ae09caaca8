#include "devtools/session/PageSession.h"

#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <chrono>
#include <string>

namespace korvex::devtools {

std::optional<PageSession::Lease> PageSession::Acquire()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(mutex_, std::defer_lock);
    // Short slices on the system clock: that wait is pthread_mutex_timedlock, which ThreadSanitizer
    // follows (it does not follow the steady clock's pthread_mutex_clocklock and then takes the
    // unlock for a fault); a step of the clock only lengthens or shortens one slice.
    while (!lock.try_lock_until(std::chrono::system_clock::now() + 50ms)) {
        if (platform::StopRequested())
            return std::nullopt;
    }
    return Lease(*this, std::move(lock));
}

bool EnsureOwnPage(PageSession::Lease& lease)
{
    DevToolsPage& page = lease.Page();
    // A tab of a browser on another port (the setting changed) is no tab of this browser's.
    const bool thisBrowser = page.hostPort == "127.0.0.1:" + std::to_string(lease.Browser().GetPort());
    if (thisBrowser && !page.targetId.empty() && page.IsTargetListed())
        return true;
    const bool replacing = thisBrowser && !page.targetId.empty();
    page.Disconnect();
    DevToolsPage opened;
    const std::string id = lease.Browser().NewTarget("about:blank", opened);
    if (id.empty()) {
        page = {};
        platform::LogWarning("browser", "no tab of its own could be opened on port " +
                                            std::to_string(lease.Browser().GetPort()));
        return false;
    }
    page = opened;
    lease.Browser().CloseExtraTargets(id);
    platform::LogInfo("browser", (replacing ? "its tab had gone (closed in the browser); opened a new tab " :
                                              "opened a tab of its own ") +
                                     id);
    return true;
}

void CloseOwnPages(PageSession::Lease& lease)
{
    lease.Page().Disconnect();
    lease.Page() = {};
    lease.Browser().CloseExtraTargets();
}

bool WaitForPage(PageSession::Lease& lease, int timeoutMs)
{
    return EnsureOwnPage(lease) && WaitForLoad(lease, timeoutMs);
}

bool WaitForLoad(PageSession::Lease& lease, int timeoutMs)
{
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
    }
    return false;
}

}  // namespace korvex::devtools
