/*
 * Works through the store's video queue, one video at a time, each held under a lease.
 * RunStoreWorker opens the store and the browser, then loops: take a video, let CollectVideo read
 * its comments, take the next. Inside CollectVideo the StorePages observer writes each finished
 * page with the cursor of the next, so a video that is cut short can be carried on from its last
 * stored page, by this worker or another. Each video has its own stop source, so a lost lease ends
 * that video but not the worker.
 */
#include "app/batch/StoreWorker.h"

#include "app/batch/BatchBrowser.h"
#include "app/engine/BrowserRegions.h"
#include "app/engine/CachedRegions.h"
#include "app/engine/CollectionJournal.h"
#include "app/engine/CollectionRunLog.h"
#include "app/engine/CommentCollection.h"
#include "app/store/LeaseKeeper.h"
#include "app/store/Store.h"
#include "app/store/StoreRegions.h"
#include "devtools/launch/ChromeLocator.h"
#include "devtools/session/BrowserStartup.h"
#include "devtools/session/PageSession.h"
#include "platform/core/Log.h"
#include "platform/core/ProgramFolders.h"
#include "platform/core/Worker.h"

#include <unistd.h>

#include <algorithm>
#include <stop_token>

namespace korvex::batch {

namespace {

// How often an idle worker asks the queue again, at most.
constexpr std::chrono::milliseconds kFollowPoll{5000};
constexpr std::chrono::milliseconds kStopCheck{250};

// "host:pid": which worker a run was, in the store's runs and in the log.
std::string WorkerName()
{
    char host[256] = {};
    // One byte less than the buffer: a truncated name may come back without a terminator, and the
    // zero-filled last byte then ends it. On failure the host part is left empty, giving ":pid".
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(host) + ":" + std::to_string(getpid());
}

// Stores every page's comments with the cursor of the next page in one transaction. A page the
// store does not take (the lease lost, the store failing) ends the video's run at once; so does the
// end of a page after the worker was asked to stop after it, or after the browser was lost.
class StorePages : public engine::CollectionObserver {
public:
    StorePages(store::Store& store, const store::TakenVideo& video, int leaseSeconds, std::stop_source& stop,
               const std::atomic<bool>& stopAfterPage)
        : store_(store), video_(video), leaseSeconds_(leaseSeconds), stop_(stop), stopAfterPage_(stopAfterPage)
    {
    }

    void CommentCompleted(const engine::Comment& comment, const engine::CollectionFigures&) override
    {
        // Held back until PageDone. Comments of a page that is cut before its end are not stored;
        // the saved cursor still points to that page, and the next run reads it again.
        page_.push_back(engine::CommentRecordOf(video_.videoId, comment));
        failedRegions_ += comment.regionOutcome == engine::RegionOutcome::Failed ? 1 : 0;
    }

    void PageDone(const std::string& nextCursor, const engine::CollectionFigures& figures) override
    {
        bool lost = false;
        long long added = 0;
        if (store_.RecordPage(video_, page_, figures.page, nextCursor, leaseSeconds_, lost, added)) {
            read += static_cast<long long>(page_.size());
            this->added += added;
        } else {
            (lost ? leaseLost : storeFailed) = true;
            // The flag set above decides how CollectVideo ends the video: a lost lease leaves it
            // to its new holder, a failing store leads to an attempt to release it.
            stop_.request_stop();
        }
        page_.clear();
        // Tested after the page was handed to the store, so stopping here costs none of its
        // comments. BrowserLost only sets its flag and relies on this test.
        if (stopAfterPage_ || browserLost)
            stop_.request_stop();
    }

    void BrowserLost(const engine::CollectionFigures&) override { browserLost = true; }

    long long FailedRegions() const { return failedRegions_; }

    long long read = 0;
    long long added = 0;
    bool leaseLost = false;
    bool storeFailed = false;
    bool browserLost = false;

private:
    store::Store& store_;
    const store::TakenVideo& video_;
    int leaseSeconds_;
    std::stop_source& stop_;
    const std::atomic<bool>& stopAfterPage_;
    std::vector<journal::CommentRecord> page_;
    long long failedRegions_ = 0;
};

// Sums over the videos of one worker run. done and failed count only ends the store accepted; read
// and added count only stored pages, including those of videos later lost to another worker.
struct WorkerTally {
    long long done = 0;
    long long failed = 0;
    long long takenOver = 0;
    long long read = 0;
    long long added = 0;
    long long failedRegions = 0;
};

// Collects one taken video from where it stands in the store and ends its run there; false when
// the worker is to take no more (stopped, the browser or the store lost).
bool CollectVideo(store::Store& store, std::unique_ptr<store::Store>& keeperStore, const std::string& connection,
                  const store::TakenVideo& video,
                  const BatchOptions& options, const platform::AppConfig& config, engine::RegionSource& regions,
                  BatchProgress& progress, const std::atomic<bool>& stopAfterPage, WorkerTally& tally,
                  StoreOutcome& outcome)
{
    const std::optional<std::vector<std::string>> keys = store.CommentKeys(video.videoId);
    if (!keys) {
        // Released at once, the video need not wait for its lease to run out before another worker
        // can take it.
        store.Release(video, "the store failed");
        outcome.failures.push_back("存储库读取失败：" + store.LastError());
        return false;
    }
    engine::CollectionInputs inputs(video.videoId, video.commentPages);
    // With 3 pages stored it begins at page 4, using the cursor saved along with page 3.
    inputs.firstPage = video.pagesDone + 1;
    // Before its first page was stored a video has no saved cursor: it begins where any does.
    inputs.firstCursor = video.pagesDone > 0 ? video.nextCursor : "0";
    inputs.knownComments = {keys->begin(), keys->end()};
    inputs.shownComments = video.shownComments;
    platform::LogInfo("batch", "video " + video.videoId + " taken (run " + std::to_string(video.runId) + ")" +
                                   (video.pagesDone > 0 ? ", carried on at page " + std::to_string(inputs.firstPage)
                                                        : std::string()));

    // The video's run stops on the worker's stop, on a lost lease, and after a page when asked.
    std::stop_source stop;
    // A stop requested before this line is not missed: a stop_callback built on an already stopped
    // token runs at once. `stop` is declared first because the callback refers to it.
    const std::stop_callback forward(platform::CurrentStopToken(), [&stop] { stop.request_stop(); });
    std::atomic<bool> leaseLost{false};
    StorePages pages(store, video, options.store.leaseSeconds, stop, stopAfterPage);
    // The block below ends the lease keeper before the video is finished or released, and limits
    // the video's stop token to the collection, so that the later StopRequested asks about the
    // worker again.
    engine::CollectionEnd end;
    {
        const store::LeaseKeeper keeper(keeperStore, connection, video, options.store.leaseSeconds, [&] {
            leaseLost = true;
            stop.request_stop();
        });
        const platform::ScopedStopToken scoped(stop.get_token());
        engine::CollectionRunLog log;
        engine::CollectionFanOut observers({&progress.collection, &log, &pages});
        end = engine::CommentCollection(inputs, config, regions).Run(observers);
    }
    tally.read += pages.read;
    tally.added += pages.added;
    tally.failedRegions += pages.FailedRegions();

    // Either the keeper or a refused page may have noticed the loss. Neither Finish nor Release is
    // called, as the video now belongs to another worker; that is no failure, and this worker goes
    // on unless it is stopping.
    if (leaseLost || pages.leaseLost) {
        ++tally.takenOver;
        platform::LogWarning("batch", "video " + video.videoId + ": another worker has taken it over");
        return !platform::StopRequested() && !stopAfterPage;
    }
    bool written = true;
    if (end.reason == engine::CollectionEndReason::Finished) {
        written = store.Finish(video, store::VideoEnd::Done, {});
        tally.done += written ? 1 : 0;
    } else if (end.reason == engine::CollectionEndReason::Failed) {
        const std::string cause = engine::CollectionFailureText(video.videoId, end);
        written = store.Finish(video, store::VideoEnd::Failed, cause);
        tally.failed += written ? 1 : 0;
        outcome.failures.push_back(cause);
    } else {
        // What remains is a stop, asked for by the user or caused by a lost browser or a failing
        // store: the video is given back instead of getting a final state.
        written = store.Release(video, pages.storeFailed ? "the store failed" : "stopped");
    }
    if (pages.storeFailed || !written) {
        outcome.failures.push_back("存储库写入失败：" + store.LastError());
        return false;
    }
    if (pages.browserLost) {
        outcome.failures.push_back("浏览器中途关闭或无响应：视频 " + video.videoId + " 已交回队列");
        return false;
    }
    // A failed video does not end the worker; the next one is taken. If stopAfterPage was set
    // while this one finished, the caller's loop condition ends the work.
    return end.reason != engine::CollectionEndReason::Stopped;
}

// Nothing waiting: waits `pause` before asking again; false when the worker is to end.
bool WaitForMore(std::chrono::milliseconds pause, const std::atomic<bool>& stopAfterPage)
{
    // Sliced because stopAfterPage is a plain flag that wakes no sleeper. A 5 s pause is 20
    // slices, and either kind of stop ends it within about 250 ms.
    for (auto waited = std::chrono::milliseconds(0); waited < pause; waited += kStopCheck)
        if (stopAfterPage || !platform::SleepUnlessStopped(kStopCheck))
            return false;
    return true;
}

}  // namespace

StoreOutcome RunStoreWorker(const BatchOptions& options, BatchProgress& progress,
                            const std::atomic<bool>& stopAfterPage)
{
    StoreOutcome outcome;
    platform::AppConfig config = platform::LoadAppConfig();
    if (options.regionSource)
        config.regionSource = *options.regionSource;
    const std::string connection = store::StoreConnection(options.store.connection);
    store::StoreOpening opening = store::Store::Open(connection);
    if (!opening.store) {
        outcome.failures.push_back(opening.problem);
        return outcome;
    }
    store::Store& store = *opening.store;
    const std::string name = WorkerName();
    platform::LogInfo("batch", "worker " + name + " on " + store::Described(connection) + ", leases of " +
                                   std::to_string(options.store.leaseSeconds) + " s");

    progress.StartingBrowser();
    devtools::PageSession browser;
    const std::string chromePath = options.browserPath.empty() ? devtools::FindChromePath() : options.browserPath;
    devtools::BrowserStartReport report;
    // The browser comes before the first Take, so a failed start leaves no video leased. A stop
    // during the start is reported as stopped, not as a failure.
    if (devtools::InitialiseBrowser(browser, chromePath, config.devToolsPort, platform::Folders().base,
                                    BrowserArguments(config, options.showBrowser), &report) == 0) {
        outcome.stopped = report.failure == devtools::BrowserStartFailure::Stopped;
        if (!outcome.stopped)
            outcome.failures.push_back(BrowserFailureText(report, chromePath, config.devToolsPort));
        return outcome;
    }
    std::atomic<bool> browserGone{false};
    engine::BrowserRegions browserRegions(browser, config.profilePageAddress, config.regionSelector, browserGone);
    store::StoreRegions regions(browserRegions, store, engine::RegionCacheSeconds(config));

    WorkerTally tally;
    long long taken = 0;
    std::unique_ptr<store::Store> keeperStore;
    while (!platform::StopRequested() && !stopAfterPage) {
        bool takeFailed = false;
        const std::optional<store::TakenVideo> video = store.Take(name, options.store.leaseSeconds, takeFailed);
        if (takeFailed) {
            outcome.failures.push_back("无法从存储库取视频：" + store.LastError());
            break;
        }
        if (!video) {
            // A video still taken may be a dead worker's, to be carried on once its lease runs out.
            const std::chrono::milliseconds leaseCheck(options.store.leaseSeconds * 1000 / 2);
            // Half the lease, at most 5 s: a 60 s lease gives 5 s, a 6 s lease 3 s. Even without
            // the follow option the worker stays while videos are still held.
            if (store.Taken() > 0 && WaitForMore(std::min(leaseCheck, kFollowPoll), stopAfterPage))
                continue;
            if (options.store.follow && WaitForMore(kFollowPoll, stopAfterPage))
                continue;
            break;
        }
        ++taken;
        // The second figure is an estimate: the third video with 7 still waiting gives a total of
        // 10, and it moves as other workers take videos or more are queued.
        progress.Collecting(taken, taken + store.Waiting());
        if (!CollectVideo(store, keeperStore, connection, *video, options, config, regions, progress, stopAfterPage, tally,
                          outcome))
            break;
    }
    outcome.stopped = platform::StopRequested() || stopAfterPage;
    if (std::optional<devtools::PageSession::Lease> lease = browser.Acquire())
        devtools::CloseOwnPages(*lease);

    outcome.lines.push_back("完成 " + std::to_string(tally.done) + " 个视频，失败 " + std::to_string(tally.failed) +
                            " 个；读到 " + std::to_string(tally.read) + " 条评论，新存入 " +
                            std::to_string(tally.added) + " 条");
    if (tally.takenOver > 0)
        outcome.lines.push_back(std::to_string(tally.takenOver) + " 个视频的租约已过期，由其他工作进程接着采集");
    // One failed region lookup is enough for exit status 1, even when every video was done; videos
    // taken over, in contrast, are only mentioned in lines.
    if (tally.failedRegions > 0)
        outcome.failures.push_back(std::to_string(tally.failedRegions) + " 条评论的地区查询失败（原因见运行日志）");
    platform::LogInfo("batch", "worker " + name + " ended: " + std::to_string(tally.done) + " done, " +
                                   std::to_string(tally.failed) + " failed, " + std::to_string(tally.takenOver) +
                                   " taken over, " + std::to_string(tally.read) + " comments read, " +
                                   std::to_string(tally.added) + " new to the store");
    return outcome;
}

}  // namespace korvex::batch
