#pragma once

#include "app/engine/CollectionEvents.h"
#include "app/engine/Pacing.h"
#include "app/engine/RegionSource.h"
#include "dataservice/DataServiceClient.h"
#include "platform/core/AppConfig.h"

#include <string>

namespace korvex::engine {

struct CollectionInputs {
    std::string videoId;
    long long pages = 1;  // none below 1
};

// The comment collection of one video without a window: every page asked for, in order, each with
// the cursor of the answer before it ("0" first); every comment's region from `regions`, and
// `pacing.afterComment` after every comment. A page that fails its tries ends the collection as
// failed; an answer without comments is no failure.
class CommentCollection {
public:
    CommentCollection(CollectionInputs inputs, const platform::AppConfig& config, RegionSource& regions,
                      Pacing pacing = {});

    // Runs the collection on the calling thread, a worker: it ends early when that worker is told
    // to stop, also in the middle of a request or a lookup. Returns what CollectionEnded reported.
    CollectionEnd Run(CollectionObserver& observer);

private:
    CollectionInputs inputs_;
    dataservice::DataServiceClient client_;
    RegionSource& regions_;
    Pacing pacing_;
};

}  // namespace korvex::engine
