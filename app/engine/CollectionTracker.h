#pragma once

#include "app/engine/CollectionEvents.h"
#include "app/engine/CollectionProgress.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace korvex::engine {

// Where the collection followed last stands, as a progress display shows it.
struct CollectionSnapshot {
    bool started = false;  // a collection has started since the tracker was made
    bool running = false;
    std::string videoId;
    CollectionFigures figures;
    std::optional<CollectionEndReason> endReason;  // once it has ended
    std::chrono::milliseconds elapsed{0};
    std::optional<long long> expectedComments;
    std::optional<std::chrono::milliseconds> remaining;
    std::string lastFailure;  // the last failure of the collection followed, for the user; empty when none
    // The page being tried again or waiting long for data; `silent` counted up to the moment asked.
    std::optional<PageWait> wait;
    long long listEndedAt = 0;  // once ended: CollectionEnd::listEndedAt
};

// Follows the collections run one after another, for displays on other threads: every event is
// noted under a short lock with the moment it came, and Take hands out a copy whenever a display
// asks, so a display costs the collection nothing but that lock.
class CollectionTracker : public CollectionObserver {
public:
    using Clock = CollectionProgress::Clock;

    // Any thread. `collectionsToCome`: collections queued behind this one, counted into the estimate.
    CollectionSnapshot Take(Clock::time_point now, long long collectionsToCome = 0) const;

    void CollectionStarted(const std::string& videoId, const CollectionFigures& figures) override;
    void PageLoaded(const CollectionFigures& figures) override;
    void PageWaiting(const PageWait& wait, const CollectionFigures& figures) override;
    void PageLost(const std::string& reason, const CollectionFigures& figures) override;
    void CommentRead(const Comment& comment, const CollectionFigures& figures) override;
    void CommentCompleted(const Comment& comment, const CollectionFigures& figures) override;
    void BrowserLost(const CollectionFigures& figures) override;
    void CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures) override;

private:
    mutable std::mutex mutex_;
    CollectionProgress progress_;
    CollectionSnapshot state_;
    Clock::time_point waitNoted_;
};

}  // namespace korvex::engine
