#pragma once

#include "app/engine/Pacing.h"
#include "app/engine/SearchEvents.h"
#include "dataservice/DataServiceClient.h"
#include "platform/core/AppConfig.h"

#include <string>
#include <vector>

namespace korvex::engine {

enum class SearchMode {
    Keyword,  // videos whose text matches the keyword
    Place,    // the videos of the first place the keyword names
};

struct SearchInputs {
    std::vector<std::string> keywords;  // searched in order and as they stand, an empty one too
    SearchMode mode = SearchMode::Keyword;
    long long pages = 1;  // per keyword; none below 1 (place mode still looks the place up)
};

// The video search without a window: for every keyword, the pages asked for, in order, each page
// with the cursor of the answer before it ("0" first) and `pacing.afterVideo` after every video.
// A keyword's paging ends early where the service says its list ends ("has_more" 0 or false, or
// the cursor just sent given back). A video already found in this search (same aweme_id, on another
// page or for another keyword) is not reported again.
// A page that fails its tries is asked no more: its keyword's paging ends, the search goes on with
// the next keyword and reports the page at its end. An answer without videos is no failure.
class VideoSearch {
public:
    VideoSearch(SearchInputs inputs, const platform::AppConfig& config, Pacing pacing = {});

    // Runs the search on the calling thread, a worker: it ends early when that worker is told to
    // stop, also in the middle of a request. Returns what SearchEnded reported.
    SearchEnd Run(SearchObserver& observer) const;

private:
    SearchInputs inputs_;
    dataservice::DataServiceClient client_;
    Pacing pacing_;
};

}  // namespace korvex::engine
