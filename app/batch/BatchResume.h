#pragma once

#include "app/batch/BatchOptions.h"
#include "app/engine/CommentCollection.h"
#include "app/journal/JournalRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::batch {

// A video's collection: from its first page, or carrying a cut run on.
struct CollectionJob {
    engine::CollectionInputs inputs;
    std::optional<std::int64_t> resumedRun;
};

// What the journal keeps of a batch run's options.
journal::BatchRecord RecordOfOptions(const BatchOptions& options);

// The options of the cut run `batch`, with what the command line of --resume gives anew: another
// output file, another browser, a shown browser.
BatchOptions OptionsOfRecord(const journal::BatchRecord& batch, const BatchOptions& given);

// What a batch run has left to do, once the journal has said what was done before.
struct BatchWork {
    std::vector<std::string> keywords;     // to search, each from its first page
    std::vector<std::string> videosFound;  // by the searches done before, in the order they were found
    std::vector<journal::RunRecord> runs;  // the runs of the batch so far, ended or cut
    std::vector<journal::CommentRecord> comments;  // the comments recorded so far, in order
};

// The cut run's work: the keywords whose search did not finish (a search that lost pages is done
// again), the videos its searches found, and its runs and comments.
BatchWork WorkLeft(const journal::BatchRecord& batch, const journal::RestorableSession& session);

// The collections of `videoIds` still to do: a video whose run finished is left out, one whose run
// was cut, failed or stopped carries it on at the page after the last one done, and the others
// start at their first page. Runs are matched to the videos in order, a video listed twice taking
// its runs one after another.
std::vector<CollectionJob> CollectionJobs(const std::vector<std::string>& videoIds, long long pages,
                                          const BatchWork& work);

}  // namespace korvex::batch
