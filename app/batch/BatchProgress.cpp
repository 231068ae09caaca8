#include "app/batch/BatchProgress.h"

#include "app/engine/ProgressText.h"

namespace korvex::batch {

void BatchProgress::Collecting(long long index, long long count)
{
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

std::string BatchProgress::Text(Clock::time_point now, bool withTimes) const
{
    switch (stage_.load()) {
    case Stage::Setup: return {};
    case Stage::Browser: return "启动浏览器…";
    case Stage::Search: {
        engine::SearchSnapshot snapshot = search.Take(now);
        if (!withTimes)
            snapshot.elapsed = {};
        return engine::SearchLine(snapshot);
    }
    case Stage::Collection: break;
    }
    const long long video = video_.load();
    const long long videos = videos_.load();
    engine::CollectionSnapshot snapshot = collection.Take(now, videos - video);
    if (!withTimes) {
        snapshot.elapsed = {};
        snapshot.remaining.reset();
    }
    return "[" + std::to_string(video) + "/" + std::to_string(videos) + "] " + engine::CollectionLine(snapshot);
}

}  // namespace korvex::batch
