#pragma once

#include "app/engine/CollectionEvents.h"

#include <chrono>
#include <string>

namespace korvex::engine {

// Writes what a collection does into the run log, one line per event that matters to someone
// reading it afterwards: its start with the pages asked for, each page tried again, and its end
// with the reason (the failed page and its cause), the comments (beside what the video shows, those
// given again, and where the list ended early), pages and regions, and the time taken. Its requests
// are logged by the data service client and a lost browser by the region lookup, so neither is
// repeated here; comments are not logged one by one.
class CollectionRunLog : public CollectionObserver {
public:
    void CollectionStarted(const std::string& videoId, const CollectionFigures& figures) override;
    void PageWaiting(const PageWait& wait, const CollectionFigures& figures) override;
    void BrowserLost(const CollectionFigures& figures) override;
    void CollectionEnded(const CollectionEnd& end, const CollectionFigures& figures) override;

private:
    std::string videoId_;
    std::chrono::steady_clock::time_point start_;
    bool browserLost_ = false;
};

}  // namespace korvex::engine
