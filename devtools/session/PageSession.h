#pragma once

#include "devtools/page/DevToolsBrowser.h"
#include "devtools/page/DevToolsPage.h"

#include <mutex>
#include <optional>

namespace korvex::devtools {

// The program's one browser and its current page, a tab the program opened for itself: another
// program on the same browser, or the user's own tabs, are never driven. The page is used by one
// thread at a time: whoever wants it takes a lease, and the lease covers a whole step (navigate,
// wait, read), so two users never interleave on the page.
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

    // Waits for the page; for workers. The wait ends, with no lease, when the calling worker is
    // asked to stop.
    std::optional<Lease> Acquire();

private:
    std::timed_mutex mutex_;
    DevToolsBrowser browser_;
    DevToolsPage page_;
};

// Makes the program's own tab the current page: the tab it opened before while the browser still
// lists it, else a new one (a tab closed by the user is replaced, and the log says so). Tabs the
// program opened before and no longer needs are closed. False when no tab could be opened.
bool EnsureOwnPage(PageSession::Lease& lease);

// Closes every tab the program opened, its own included, for a run that is done with the browser
// (which keeps running); the next EnsureOwnPage opens a new one.
void CloseOwnPages(PageSession::Lease& lease);

// The program's own tab (EnsureOwnPage), then WaitForLoad.
bool WaitForPage(PageSession::Lease& lease, int timeoutMs = 60'000);

// Waits until the current page has finished loading. False when the page's connection is lost and
// cannot be made again (the tab or the browser has gone), on time-out, or when the calling thread
// is asked to stop.
bool WaitForLoad(PageSession::Lease& lease, int timeoutMs = 60'000);

}  // namespace korvex::devtools
