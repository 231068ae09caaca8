/*
 * Runs the program without a window, from the command line to the exit status. BatchMain parses
 * the arguments, answers help and errors itself, and passes the rest to RunStore or to Run. Run
 * starts RunBatch on a worker thread and stays in a loop that redraws the progress line and
 * watches for stop signals. The worker fills one BatchOutcome, which is read only after the join.
 * Results go to stdout, progress, notices and failures to stderr, so stdout can be redirected
 * alone.
 */
#include "app/batch/BatchMain.h"

#include "app/batch/BatchOptions.h"
#include "app/batch/BatchProgress.h"
#include "app/batch/BatchRun.h"
#include "app/batch/StopSignals.h"
#include "app/batch/StoreRun.h"
#include "app/batch/TerminalLine.h"
#include "app/engine/ProgressText.h"
#include "app/engine/RunLogText.h"
#include "devtools/cdp/Automation.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvex::batch {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{250};
constexpr int kUsageStatus = 2;
constexpr std::size_t kRegionLines = 5;

// Flushing after each line keeps stdout and stderr in the order they were written, even when
// stdout is a file or a pipe and would be buffered.
void Print(std::FILE* stream, const std::string& line)
{
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

// The largest regions of the comments written, one line each: "地区第 1：广东 120 条（24.0%）".
void PrintTopRegions(const std::vector<stats::RegionRow>& regions)
{
    std::size_t shown = 0;
    for (const stats::RegionRow& region : regions) {
        // Ends at the first row that is not Named, not just past it, so this counts on the named
        // regions standing first. With fewer than five of them, fewer lines are printed.
        if (region.kind != stats::RegionKind::Named || shown == kRegionLines)
            break;
        // The share is a fraction: 0.24 is printed as "24.0%".
        char share[32];
        std::snprintf(share, sizeof share, "%.1f%%", region.share * 100);
        Print(stdout, "地区第 " + std::to_string(++shown) + "：" + region.name + " " +
                          std::to_string(region.comments) + " 条（" + share + "）");
    }
}

// The run's parameters in English for the log. A resumed run is described apart, because its
// keywords, ids and page counts are not in these options.
std::string Describe(const BatchOptions& options)
{
    if (options.resume)
        return "carrying on the run cut before" + (options.output.empty() ? "" : ", comments to " + options.output);
    std::string text =
        options.searches
            ? engine::Counted(static_cast<long long>(options.keywords.size()), "keyword") + " (" +
                  (options.mode == engine::SearchMode::Keyword ? "keyword" : "place") + " mode), " +
                  engine::Counted(options.videoPages, "video page") + " each"
            : engine::Counted(static_cast<long long>(options.videoIds.size()), "video id");
    text += ", " + engine::Counted(options.commentPages, "comment page") + " per video";
    if (!options.output.empty())
        text += ", comments to " + options.output;
    if (!options.videoIdsOutput.empty())
        text += ", video ids to " + options.videoIdsOutput;
    return text;
}

// Runs the batch on a worker; this thread waits for it, shows its progress and turns a stop signal
// into the worker's stop.
int Run(const BatchOptions& options)
{
    // Set before the worker starts, so the settings are in place when RunBatch begins.
    devtools::AutomationSettings automation;
    automation.debuggerOff = true;
    devtools::InitAutomation(automation);
    platform::LogInfo("batch", "started: " + Describe(options));
    // A problem with the port is only a notice and the run goes on; it is left out when no comment
    // pages are asked for.
    if (options.commentPages > 0)
        if (const std::string problem = platform::LoadAppConfig().devToolsPortProblem; !problem.empty())
            Print(stderr, "korvex: 注意：" + problem);

    // The worker's lambda holds progress and outcome by reference, so both must live until the
    // worker is joined below.
    BatchProgress progress;
    BatchOutcome outcome;
    StopSignals stopSignals;
    TerminalLine terminal(STDERR_FILENO);
    const platform::WorkerHandle worker = platform::StartWorker([&] { outcome = RunBatch(options, progress); });
    if (!worker) {
        platform::LogError("batch", "no worker thread could be started");
        Print(stderr, "korvex: 无法启动工作线程");
        return 1;
    }
    int stoppedBy = 0;
    while (platform::IsWorkerRunning(worker)) {
        // This wait paces the loop: with no signal the progress line is redrawn about four times a
        // second.
        const int received = stopSignals.Wait(kProgressInterval);
        // Only the first signal is acted on; it also decides the closing message and the exit
        // status, so a later one changes neither.
        if (received != 0 && stoppedBy == 0) {
            stoppedBy = received;
            platform::LogInfo("batch", "signal " + std::to_string(received) + ": stopping");
            platform::StopWorker(worker);
        }
        terminal.Show(progress.Line(std::chrono::steady_clock::now()), progress.Key());
    }
    // The join comes before any use of outcome, which the worker assigns as its last step. The
    // line is then drawn once more, since the numbers may have moved after the loop's last pass.
    platform::JoinWorker(worker);
    terminal.Show(progress.Line(std::chrono::steady_clock::now()), progress.Key());
    terminal.Finish();

    // What was really run, not what was typed: with --resume the options given may lack the output
    // file and say nothing of a search.
    const BatchOptions& ran = outcome.ran;
    if (ran.searches)
        Print(stdout, "搜到 " + std::to_string(outcome.videosFound) + " 个视频" +
                          (ran.videoIdsOutput.empty() ? "" : "，ID 已写入 " + ran.videoIdsOutput));
    if (!outcome.carriedOn.empty())
        Print(stdout, outcome.carriedOn);
    if (outcome.commentsRestored > 0)
        Print(stdout, "恢复了上次中断前记下的 " + std::to_string(outcome.commentsRestored) + " 条评论");
    if (outcome.outputWritten)
        Print(stdout, "读到 " + std::to_string(outcome.commentsRead) + " 条评论，" +
                          std::to_string(outcome.rowsWritten) + " 条已写入 " + ran.output);
    if (outcome.outputWritten && outcome.commentsRead > 0)
        Print(stdout, engine::RegionsText(outcome.regions));
    PrintTopRegions(outcome.regionTable);
    if (outcome.videosWithShownComments > 0)
        Print(stdout, "评论 " + std::to_string(outcome.commentsOfShownVideos) + " / 视频显示 " +
                          std::to_string(outcome.shownComments) + "（" +
                          std::to_string(outcome.videosWithShownComments) + " 个视频）");
    for (const std::string& notice : outcome.notices)
        Print(stderr, "korvex: 注意：" + notice);
    // Failures are printed even for a stopped run, although the signal then decides the exit
    // status.
    for (const std::string& failure : outcome.failures)
        Print(stderr, "korvex: " + failure);
    if (stoppedBy != 0)
        Print(stderr, std::string("korvex: 已停止（") + (stoppedBy == SIGINT ? "Ctrl+C" : "SIGTERM") + "）");

    const std::string summary = engine::Counted(outcome.videosFound, "video") + " found, " +
                                engine::Counted(outcome.commentsRead, "comment") + " read, " +
                                std::to_string(outcome.rowsWritten) + " written, regions " +
                                RegionsLogText(outcome.regions);
    // A stop outranks failures. SIGINT, number 2, gives 130 and SIGTERM, number 15, gives 143, as
    // shells report a process ended by a signal.
    if (stoppedBy != 0) {
        platform::LogInfo("batch", "ended (stopped by signal " + std::to_string(stoppedBy) + "): " + summary);
        return 128 + stoppedBy;
    }
    if (!outcome.failures.empty()) {
        std::string causes;
        for (const std::string& failure : outcome.failures)
            causes += (causes.empty() ? "" : "; ") + failure;
        platform::LogWarning("batch", "ended (failed: " + causes + "): " + summary);
        return 1;
    }
    platform::LogInfo("batch", "ended (finished): " + summary);
    return 0;
}

}  // namespace

int BatchMain(int argc, char** argv)
{
    // The application object has to exist before arguments() is asked for.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvex"));
    const BatchCommand command = ParseBatchCommand(QCoreApplication::arguments());
    // Help comes first, since a help command carries neither options nor an error and would
    // otherwise end as a usage error.
    if (command.help) {
        std::fputs(BatchHelpText().toStdString().c_str(), stdout);
        return 0;
    }
    if (!command.options) {
        Print(stderr, "korvex: " + command.error + "（选项见 korvex --help）");
        return kUsageStatus;
    }
    // An action on the shared store takes its own path and never reaches Run.
    if (command.options->store.action != StoreAction::None)
        return RunStore(*command.options);
    return Run(*command.options);
}

}  // namespace korvex::batch
