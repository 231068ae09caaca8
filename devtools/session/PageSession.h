#pragma once

#include "devtools/page/DevToolsBrowser.h"
#include "devtools/page/DevToolsPage.h"

#include <mutex>
#include <optional>

namespace korvex::devtools {

// The program's one browser and its current page. The page is used by one thread at a time:
// whoever wants it takes a lease, and the lease covers a whole step (navigate, wait, read), so two
// users never interleave on the page.
class PageSession {
public:
    class Lease {
    public:
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        DevToolsBrowser& Browser() { return session_->browser_; }
        DevToolsPage& Page() { return session_->page_; }

    private:
        friend class PageSession;
        Lease(PageSession& session, std::unique_lock<std::timed_mutex> lock) : session_(&session), lock_(std::move(lock)) {}

        PageSession* session_;
        std::unique_lock<std::timed_mutex> lock_;
    };

    // Waits for the page. On the window's thread window events keep flowing meanwhile. The wait
    // ends, with no lease, when the calling thread is asked to stop: a worker by its stop, the
    // window's thread when the window closes.
    std::optional<Lease> Acquire();

private:
    std::timed_mutex mutex_;
    DevToolsBrowser browser_;
    DevToolsPage page_;
};

// Waits until a page target of the browser has finished loading and makes the first page target
// the current page. Up to five tries, 2 s apart, to see any page target; extra page targets are
// closed. False when none shows up, when the page's connection is lost and cannot be made again
// (the browser has gone), on time-out, or when the calling thread is asked to stop.
bool WaitForPage(PageSession::Lease& lease, int timeoutMs = 60'000);

}  // namespace korvex::devtools
