/*
 * Runs one store command to its end and turns the result into printed lines and an exit status.
 * RunStore starts a worker thread that calls Enqueue, RunStoreWorker, Status or Export, while the
 * calling thread polls for signals and redraws the progress. The worker fills a single
 * StoreOutcome, with what was done in its lines and what went wrong in its failures. No lock
 * guards that outcome, so it is read only after the worker has been joined.
 */
#include "app/batch/StoreRun.h"

#include "app/batch/BatchProgress.h"
#include "app/batch/StopSignals.h"
#include "app/batch/StoreWorker.h"
#include "app/batch/TerminalLine.h"
#include "app/engine/SearchRunLog.h"
#include "app/engine/VideoSearch.h"
#include "app/store/Store.h"
#include "app/workbook/CommentRowWriter.h"
#include "app/workbook/ExportFilter.h"
#include "devtools/cdp/Automation.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <unordered_set>

namespace korvex::batch {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{250};
// Comments read from the store at a time by --export: memory stays flat however many there are.
constexpr int kExportBatch = 2000;

void Print(std::FILE* stream, const std::string& line)
{
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

// Opens the store named by the options; the failure is the outcome's.
std::unique_ptr<store::Store> OpenStore(const BatchOptions& options, StoreOutcome& outcome)
{
    const std::string connection = store::StoreConnection(options.store.connection);
    store::StoreOpening opening = store::Store::Open(connection);
    if (!opening.store)
        outcome.failures.push_back(opening.problem);
    // Null when the opening failed. Each caller then returns its outcome at once, and the problem
    // recorded above makes the exit status 1 unless a signal stopped the run.
    return std::move(opening.store);
}

// The videos a search finds, each once, with the comment count its answer showed.
class QueuedVideos : public engine::SearchObserver {
public:
    explicit QueuedVideos(long long commentPages) : commentPages_(commentPages) {}

    void VideoFound(const engine::FoundVideo& video, const engine::SearchFigures&) override
    {
        // A video found again, under another keyword or on another page, is skipped, so it keeps
        // its place and the comment count of the first answer.
        if (seen_.insert(video.id).second)
            videos.push_back({video.id, commentPages_, video.commentCount});
    }

    std::vector<store::QueuedVideo> videos;

private:
    long long commentPages_;
    std::unordered_set<std::string> seen_;
};

StoreOutcome Enqueue(const BatchOptions& options, BatchProgress& progress)
{
    StoreOutcome outcome;
    const std::unique_ptr<store::Store> store = OpenStore(options, outcome);
    if (!store)
        return outcome;
    QueuedVideos queued(options.commentPages);
    if (options.searches) {
        progress.Searching();
        engine::SearchRunLog log(options.mode);
        engine::SearchFanOut observers({&progress.search, &log, &queued});
        const engine::SearchEnd end =
            engine::VideoSearch({options.keywords, options.mode, options.videoPages}, platform::LoadAppConfig())
                .Run(observers);
        // A lost page makes the run a failed one, yet the videos found on the other pages still go
        // into the queue below.
        for (const engine::LostPage& lost : end.lostPages)
            outcome.failures.push_back("搜索 " + engine::LostPageText(lost));
        if (end.reason == engine::SearchEndReason::NoPlace)
            outcome.failures.push_back("“" + end.keyword + "” 未查到相关关键词信息；其后的关键词没有搜索");
        if (end.reason == engine::SearchEndReason::Stopped) {
            // Returning before store->Enqueue means a stopped search queues nothing, not even the
            // videos it had already found.
            outcome.stopped = true;
            return outcome;
        }
    } else {
        for (const std::string& videoId : options.videoIds)
            queued.VideoFound({{}, videoId, {}, {}}, {});
    }
    const std::optional<long long> added = store->Enqueue(queued.videos);
    if (!added) {
        outcome.failures.push_back("存储库写入失败：" + store->LastError());
        return outcome;
    }
    // The store says how many were new, and the rest are reported as already queued: 10 distinct
    // videos with 7 added gives 3. Ids repeated within this run were dropped earlier and are not
    // in that figure.
    outcome.lines.push_back("加入队列 " + std::to_string(*added) + " 个视频" +
                            (static_cast<std::size_t>(*added) < queued.videos.size()
                                 ? "（另有 " + std::to_string(queued.videos.size() - static_cast<std::size_t>(*added)) +
                                       " 个已在队列中）"
                                 : std::string()) +
                            "，队列中等待 " + std::to_string(store->Waiting()) + " 个");
    return outcome;
}

StoreOutcome Status(const BatchOptions& options)
{
    StoreOutcome outcome;
    const std::unique_ptr<store::Store> store = OpenStore(options, outcome);
    if (!store)
        return outcome;
    bool failed = false;
    const store::QueueCounts counts = store->Counts(failed);
    if (failed) {
        outcome.failures.push_back("存储库读取失败：" + store->LastError());
        return outcome;
    }
    outcome.lines.push_back(
        "等待 " + std::to_string(counts.waiting) + " · 进行中 " + std::to_string(counts.taken) +
        (counts.expired > 0 ? "（其中 " + std::to_string(counts.expired) + " 个租约已过期）" : std::string()) +
        " · 完成 " + std::to_string(counts.done) + " · 失败 " + std::to_string(counts.failed) + " · 评论 " +
        std::to_string(counts.comments) + " · 地区 " + std::to_string(counts.regions));
    // Failed videos are part of the report, so they go to lines; in failures they would turn a
    // successful status query into exit status 1.
    for (const auto& [videoId, cause] : counts.failures)
        outcome.lines.push_back("失败：" + videoId + "：" + cause);
    return outcome;
}

StoreOutcome Export(const BatchOptions& options)
{
    StoreOutcome outcome;
    const std::unique_ptr<store::Store> store = OpenStore(options, outcome);
    if (!store)
        return outcome;
    const std::string& file = options.store.exportFile;
    const std::unique_ptr<app::CommentRowWriter> writer = app::WriterForPath(file);
    if (!writer->Open(file)) {
        outcome.failures.push_back("无法写入输出文件：" + file);
        return outcome;
    }
    std::string keywords;
    for (const std::string& keyword : options.exportKeywords)
        keywords += keyword + "\n";
    const app::ExportFilter filter(keywords, options.filterBy == FilterBy::Text,
                                   options.filterBy == FilterBy::Region);
    long long read = 0;
    long long written = 0;
    // Where the last batch ended. The store is asked for the comments after this pair, so each
    // batch carries on without the earlier ones being held.
    std::int64_t position = 0;
    std::int64_t id = 0;
    while (!platform::StopRequested()) {
        const std::optional<std::vector<store::StoredComment>> batch = store->CommentsAfter(position, id, kExportBatch);
        if (!batch) {
            writer->Discard();
            outcome.failures.push_back("存储库读取失败：" + store->LastError());
            return outcome;
        }
        for (const store::StoredComment& stored : *batch) {
            const journal::CommentRecord& c = stored.comment;
            // Comments are numbered as they are read, before the filter: if only the first and
            // third pass, their rows carry 1 and 3.
            const std::vector<std::string> row = {std::to_string(++read), c.nickname, c.uid,  c.region,
                                                  c.secUid,               c.text,     c.time, c.videoId};
            if (filter.Passes(row) && writer->AddRow(row))
                ++written;
        }
        // A short batch is the last: 4500 comments come as 2000, 2000 and 500. With exactly 4000,
        // a third, empty batch ends the loop here, before back() would be called on an empty
        // vector.
        if (batch->size() < static_cast<std::size_t>(kExportBatch))
            break;
        position = batch->back().position;
        id = batch->back().id;
    }
    // The loop also ends on a stop, and one may arrive during the last batch; in both cases the
    // export is discarded rather than closed as if it were complete.
    if (platform::StopRequested()) {
        writer->Discard();
        outcome.stopped = true;
        return outcome;
    }
    if (!writer->Close()) {
        outcome.failures.push_back("无法写入输出文件：" + file);
        return outcome;
    }
    outcome.lines.push_back("存储库中 " + std::to_string(read) + " 条评论，" + std::to_string(written) + " 条已写入 " +
                            file);
    return outcome;
}

}  // namespace

int RunStore(const BatchOptions& options)
{
    const StoreAction action = options.store.action;
    if (action == StoreAction::Work) {
        devtools::AutomationSettings automation;
        automation.debuggerOff = true;
        devtools::InitAutomation(automation);
    }
    // The worker uses these by reference, so they must outlive the join below. StopSignals comes
    // before the worker so that a signal during its start waits in the pipe instead of ending the
    // process.
    BatchProgress progress;
    StoreOutcome outcome;
    std::atomic<bool> stopAfterPage{false};
    StopSignals stopSignals;
    TerminalLine terminal(STDERR_FILENO);
    const bool showsProgress = action == StoreAction::Work || (action == StoreAction::Enqueue && options.searches);
    const platform::WorkerHandle worker = platform::StartWorker([&] {
        switch (action) {
        case StoreAction::Enqueue: outcome = Enqueue(options, progress); break;
        case StoreAction::Work: outcome = RunStoreWorker(options, progress, stopAfterPage); break;
        case StoreAction::Status: outcome = Status(options); break;
        case StoreAction::Export: outcome = Export(options); break;
        case StoreAction::None: break;
        }
    });
    if (!worker) {
        Print(stderr, "korvex: 无法启动工作线程");
        return 1;
    }
    int stoppedBy = 0;
    while (platform::IsWorkerRunning(worker)) {
        const int received = stopSignals.Wait(kProgressInterval);
        if (received != 0) {
            platform::LogInfo("batch", "signal " + std::to_string(received) + ": stopping");
            // A worker's first signal lets it store the page it is reading; any other stops at once.
            if (action == StoreAction::Work && stoppedBy == 0) {
                // Only a flag: the worker thread looks at it at the end of each page, between
                // videos and while it waits for more.
                stopAfterPage = true;
                terminal.Finish();
                Print(stderr, "korvex: 当前页写入存储库后停止（再按一次 Ctrl+C 立即停止）");
            } else {
                platform::StopWorker(worker);
            }
            // The first signal is kept for the exit status. It is set only after the test above;
            // set earlier, a first Ctrl+C would already count as the second.
            stoppedBy = stoppedBy == 0 ? received : stoppedBy;
        }
        if (showsProgress)
            terminal.Show(progress.Line(std::chrono::steady_clock::now()), progress.Key());
    }
    platform::JoinWorker(worker);
    if (showsProgress)
        terminal.Show(progress.Line(std::chrono::steady_clock::now()), progress.Key());
    terminal.Finish();

    for (const std::string& line : outcome.lines)
        Print(stdout, line);
    for (const std::string& failure : outcome.failures)
        Print(stderr, "korvex: " + failure);
    // A signal outranks failures, which have been printed by now: SIGINT (2) gives 130 and SIGTERM
    // (15) gives 143, even if the work finished before the stop took hold.
    if (stoppedBy != 0) {
        Print(stderr, std::string("korvex: 已停止（") + (stoppedBy == SIGINT ? "Ctrl+C" : "SIGTERM") + "）");
        return 128 + stoppedBy;
    }
    if (!outcome.failures.empty()) {
        std::string causes;
        for (const std::string& failure : outcome.failures)
            causes += (causes.empty() ? "" : "; ") + failure;
        platform::LogInfo("batch", "store run ended (failed: " + causes + ")");
        return 1;
    }
    return 0;
}

}  // namespace korvex::batch
