#pragma once

#include "app/engine/RegionSource.h"

#include <cstdint>
#include <string>

namespace korvex::store {

class Store;

// The region cache of every worker: a region read within `maxAgeSeconds` by any worker comes from
// the store, the others from `source`, and what `source` read off a page goes into the store for
// the others. As with the journal's cache, only an answer whose page was really read is kept, an
// empty region too; a store that fails is passed by. A max age of 0 or below asks `source` always.
// Called on the collection's thread, which owns `store`.
class StoreRegions : public engine::RegionSource {
public:
    StoreRegions(engine::RegionSource& source, Store& store, std::int64_t maxAgeSeconds);

    engine::RegionAnswer LookUp(const std::string& secUid) override;

private:
    engine::RegionSource& source_;
    Store& store_;
    std::int64_t maxAgeSeconds_;
};

}  // namespace korvex::store
