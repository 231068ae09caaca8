/*
 * Renders the run's current stage as one line of text. Line and Key share Text, which picks the
 * tracker for the stage, takes its snapshot and passes it to the engine's formatter; Key first
 * strips the values that change with the clock alone.
 */
#include "app/batch/BatchProgress.h"

#include "app/engine/ProgressText.h"

#include <chrono>

namespace korvex::batch {

void BatchProgress::Collecting(long long index, long long count)
{
    // The figures are stored before the stage, so a reader that sees Collection never finds the
    // initial 0/0.
    videos_ = count;
    video_ = index;
    stage_ = Stage::Collection;
}

std::string BatchProgress::Line(Clock::time_point now) const
{
    return Text(now, true);
}

std::string BatchProgress::Key() const
{
    return Text(Clock::now(), false);
}

namespace {

// Off a terminal a long wait makes a new line every ten seconds, not every second.
void CoarseWait(std::optional<engine::PageWait>& wait)
{
    // Integer division drops the units: 37 s becomes 3, then 30.
    if (wait)
        wait->silent = std::chrono::duration_cast<std::chrono::seconds>(wait->silent) / 10 * 10;
}

}  // namespace

std::string BatchProgress::Text(Clock::time_point now, bool withTimes) const
{
    switch (stage_.load()) {
    case Stage::Setup: return {};
    case Stage::Browser: return "启动浏览器…";
    case Stage::Search: {
        engine::SearchSnapshot snapshot = search.Take(now);
        if (!withTimes) {
            snapshot.elapsed = {};
            CoarseWait(snapshot.wait);
        }
        return engine::SearchLine(snapshot);
    }
    case Stage::Collection: break;
    }
    const long long video = video_.load();
    const long long videos = videos_.load();
    // At video 2 of 5 this passes 3, the videos still to come.
    engine::CollectionSnapshot snapshot = collection.Take(now, videos - video);
    if (!withTimes) {
        snapshot.elapsed = {};
        snapshot.remaining.reset();
        CoarseWait(snapshot.wait);
    }
    return "[" + std::to_string(video) + "/" + std::to_string(videos) + "] " + engine::CollectionLine(snapshot);
}

}  // namespace korvex::batch
