#pragma once

#include "app/engine/RegionSource.h"
#include "platform/core/AppConfig.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korvex::journal {
class Journal;
}

namespace korvex::engine {

// Seconds since the epoch, as the journal records when a region was read.
using EpochClock = std::function<std::int64_t()>;

// The system clock, in seconds since the epoch.
std::int64_t SystemEpochSeconds();

// How long a region read off a profile page is taken from the journal, in seconds.
std::int64_t RegionCacheSeconds(const platform::AppConfig& config);

// Regions read within `maxAgeSeconds` come from the journal, the others from `source`, which outlives
// this object. A commenter met again, in the same collection or a later one, then costs no page
// load; the collection's pause after each comment stays all the same.
//
// Only an answer for which `source` really read the page is kept, with the time it was read, its
// empty region too ("this commenter shows none"); a lookup that was skipped, stopped, lost the
// browser or never saw the page load is not, so that the next meeting asks the page again. A region
// from the journal counts like one read off the page: a lookup made (lookedUp), a region found when
// it holds one, and origin Cache; its pageRead stays false, since no page was read for it.
//
// With a null journal, one that has stopped working, or a max age of 0 or below, every lookup goes to
// `source`. A comment without a sec_uid has no profile page: its lookup is skipped (lookedUp false).
// Called on the collection's thread.
class CachedRegions : public RegionSource {
public:
    CachedRegions(RegionSource& source, journal::Journal* journal, std::int64_t maxAgeSeconds,
                  EpochClock now = SystemEpochSeconds);

    RegionAnswer LookUp(const std::string& secUid) override;

private:
    RegionSource& source_;
    journal::Journal* journal_;
    std::int64_t maxAgeSeconds_;
    EpochClock now_;
};

}  // namespace korvex::engine
