#include "app/engine/CachedRegions.h"

#include "app/journal/Journal.h"
#include "platform/core/Log.h"

#include <chrono>
#include <optional>
#include <utility>

namespace korvex::engine {

std::int64_t SystemEpochSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t RegionCacheSeconds(const platform::AppConfig& config)
{
    return static_cast<std::int64_t>(config.regionCacheHours) * 3600;
}

CachedRegions::CachedRegions(RegionSource& source, journal::Journal* journal, std::int64_t maxAgeSeconds,
                             EpochClock now)
    : source_(source), journal_(journal), maxAgeSeconds_(maxAgeSeconds), now_(std::move(now))
{
}

RegionAnswer CachedRegions::LookUp(const std::string& secUid)
{
    if (secUid.empty())
        return {};
    // A journal that has stopped working answers no question and keeps nothing, so it needs no
    // check of its own here.
    const bool caching = journal_ && maxAgeSeconds_ > 0;
    if (caching) {
        if (std::optional<std::string> region = journal_->CachedRegion(secUid, maxAgeSeconds_, now_())) {
            platform::LogDebug("collection", "region of " + secUid + " taken from the journal");
            RegionAnswer answer;
            answer.region = std::move(*region);
            answer.lookedUp = true;
            answer.origin = RegionOrigin::Cache;
            return answer;
        }
    }
    RegionAnswer answer = source_.LookUp(secUid);
    // The time of the reading, not of the question: a slow page is as old as its answer.
    if (caching && answer.pageRead)
        journal_->StoreRegion(secUid, answer.region, now_());
    return answer;
}

}  // namespace korvex::engine
