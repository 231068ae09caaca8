/*
 * Answers a commenter's region from the shared store when it can, and otherwise from the wrapped
 * source, whose answer is written back if a page was read.
 */
#include "app/store/StoreRegions.h"

#include "app/store/Store.h"
#include "platform/core/Log.h"

#include <optional>

namespace korvex::store {

StoreRegions::StoreRegions(engine::RegionSource& source, Store& store, std::int64_t maxAgeSeconds)
    : source_(source), store_(store), maxAgeSeconds_(maxAgeSeconds)
{
}

engine::RegionAnswer StoreRegions::LookUp(const std::string& secUid)
{
    if (secUid.empty())
        return {};
    const bool caching = maxAgeSeconds_ > 0;
    if (caching) {
        // A stored empty string is a hit and is returned as one; only an empty optional goes on to
        // the source.
        if (std::optional<std::string> region = store_.CachedRegion(secUid, maxAgeSeconds_)) {
            platform::LogDebug("collection", "region of " + secUid + " taken from the store");
            engine::RegionAnswer answer;
            answer.region = std::move(*region);
            answer.lookedUp = true;
            answer.origin = engine::RegionOrigin::Cache;
            return answer;
        }
    }
    engine::RegionAnswer answer = source_.LookUp(secUid);
    // The write's result is ignored, so a failed write leaves the answer unchanged.
    if (caching && answer.pageRead)
        store_.StoreRegion(secUid, answer.region);
    return answer;
}

}  // namespace korvex::store
