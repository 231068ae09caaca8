#pragma once

#include "app/batch/BatchOptions.h"
#include "app/batch/BatchProgress.h"
#include "app/engine/CollectionEvents.h"
#include "app/stats/RegionTally.h"

#include <string>
#include <vector>

namespace korvex::batch {

// How a batch run went, for its summary and its exit status.
struct BatchOutcome {
    std::vector<std::string> failures;  // for the user, one each; none when everything asked for was done
    std::vector<std::string> notices;   // for the user, what did not keep the run from its work: the journal
    long long commentsRestored = 0;     // --resume: comments the cut run had recorded
    std::string carriedOn;              // --resume: what was left of the cut run, for the user
    BatchOptions ran;                   // what the run did: with --resume, the cut run's options
    bool stopped = false;               // the run's worker was told to stop
    long long videosFound = 0;
    long long commentsRead = 0;
    long long rowsWritten = 0;          // comments in the output file, after the export filter
    // The collected videos whose search answer showed a comment count: how many, the comments read
    // of them and the comments they show.
    long long videosWithShownComments = 0;
    long long commentsOfShownVideos = 0;
    long long shownComments = 0;
    // The region figures of every collection added up (only the region members count).
    engine::CollectionFigures regions;
    bool outputWritten = false;
    // The region table of the comments written to the output file.
    std::vector<stats::RegionRow> regionTable;
};

// The run, on a worker: starts or attaches to the browser when comments are to be collected, as
// "1 初始化浏览器" does (headless unless asked otherwise; with regions from the answers a browser
// that does not start is a notice, and the comments without a label keep no region), searches when
// keywords were given, then
// collects every video's comments one after another with the program's own pacing, each comment
// that passes the export filter going into the output file as it is completed. Failed pages,
// failed collections and a lost browser do not end the run; they are reported at its end. A stop
// ends it at its next wait, and what was collected is still written. What the run was asked, and
// every row and run, go into the program's journal as the window's do; with --resume the run cut
// before is restored from it and carried on as it was asked: the keywords not yet searched, the
// videos not yet collected, the same pages and filter, the same output file unless --out names
// another. A workbook gets the summary sheet of the comments written unless asked not to, and the
// region table goes into its own CSV file when asked.
BatchOutcome RunBatch(const BatchOptions& options, BatchProgress& progress);

}  // namespace korvex::batch
