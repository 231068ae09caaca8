#pragma once

#include "app/engine/VideoSearch.h"
#include "platform/core/AppConfig.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace korvex::batch {

// Which cell the export keywords are looked for in; None writes every comment.
enum class FilterBy { None, Text, Region };

// What a run does with the shared store of several machines; None is a run of its own as below.
enum class StoreAction { None, Enqueue, Work, Status, Export };

struct StoreOptions {
    StoreAction action = StoreAction::None;
    std::string connection;  // --store; empty: the configuration's Store
    std::string exportFile;  // --export
    bool follow = false;     // --worker --follow: waits for more videos when the queue is empty
    int leaseSeconds = 120;  // --lease-seconds: how long a taken video is a worker's without a renewal
};

// A run without a window, as its command line asks for it. Files named on the command line have
// been read already: a run starts only with what it needs in hand.
struct BatchOptions {
    std::vector<std::string> videoIds;  // --ids: collect these videos' comments
    std::vector<std::string> keywords;  // --keywords: search these, then collect what is found
    bool searches = false;              // keywords were given (a file of none is a search of none)
    bool resume = false;                // --resume: carry on the run that did not end cleanly
    engine::SearchMode mode = engine::SearchMode::Keyword;
    long long videoPages = 1;    // per keyword
    long long commentPages = 1;  // per video; 0 only searches
    std::string output;          // the comments file, .xlsx or .csv; empty when nothing is collected
    std::string videoIdsOutput;  // where the found videos' ids go, one a line; empty: nowhere
    std::vector<std::string> exportKeywords;
    FilterBy filterBy = FilterBy::None;
    std::string browserPath;  // empty: found as the window's "获取" finds it
    bool showBrowser = false;
    bool retryFailedRegions = false;  // look failed regions up once more before the file is written
    // --region-source: where commenters' regions come from; none: as the configuration says.
    std::optional<platform::RegionSourceSetting> regionSource{};
    bool summarySheet = true;         // a workbook gets the sheet of its comments' figures (--no-summary)
    std::string regionSummaryOutput;  // --region-summary: the region table as CSV; empty: none
    StoreOptions store;
};

// What the command line asks for: help, a run, or nothing that can run (and why, for the user).
struct BatchCommand {
    bool help = false;
    std::optional<BatchOptions> options;
    std::string error;
};

// Reads the command line of `korvex --batch …` (or `korvex --help`). Needs a QCoreApplication.
BatchCommand ParseBatchCommand(const QStringList& arguments);

// The text `--help` prints: what batch mode does and every option.
QString BatchHelpText();

// Whether the command line asks for batch mode or help rather than the window.
bool WantsCommandLine(int argc, char** argv);

}  // namespace korvex::batch
