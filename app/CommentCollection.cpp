#include "app/CommentCollection.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowCalls.h"
#include "app/WindowTexts.h"
#include "app/engine/BrowserRegions.h"
#include "app/engine/CachedRegions.h"
#include "app/engine/CollectionJournal.h"
#include "app/engine/CollectionRunLog.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/RegionNotice.h"
#include "app/engine/TextToInteger.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WindowThread.h"

#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::app {

namespace {

using Cells = std::vector<std::pair<int, std::string>>;

// Window's thread: sets cells of a row named by its key; a row that has gone meanwhile is left alone.
void WriteCells(ReportList* list, std::uint64_t key, const Cells& cells)
{
    list->SetCells(list->RowOfKey(key), cells);
}

// A queued row's status goes no further than the window: the journal keeps the one it had before.
void SetStatus(MainWindow& window, std::uint64_t key, const char* status)
{
    WriteCells(window.VideoList(), key, {{3, status}});
    if (std::string_view(status) != kQueuedStatus)
        window.State().journal.SetVideoStatus(key, status);
}

// Window's thread: starts the collection of `target`; false when its row has gone meanwhile or no
// worker could be started.
bool StartCollection(MainWindow& window, const CollectionTarget& target)
{
    ApplicationState& state = window.State();
    const int row = window.VideoList()->RowOfKey(target.key);
    if (row < 0)
        return false;
    state.collectingRow = row;
    state.collectingKey = target.key;
    SetStatus(window, target.key, kCollectingStatus);
    const long long pages = target.resume ? target.resume->pagesAsked
                                          : engine::TextToInteger(window.CommentPagesBox()->text().toStdString());
    const bool withBrowser = state.browserReady;
    state.commentWorker = platform::StartWorker(
        [&window, target, pages, withBrowser] { CommentWorker(window, target, pages, withBrowser); });
    state.collectionRunning = state.commentWorker != nullptr;
    if (!state.collectionRunning) {
        platform::LogError("collection", "no worker thread could be started for video " + target.videoId);
        SetStatus(window, target.key, kCollectionFailedStatus);
    }
    return state.collectionRunning;
}

void StartNextQueued(MainWindow& window)
{
    std::deque<QueuedCollection>& queue = window.State().collectionQueue;
    while (!queue.empty()) {
        const CollectionTarget next = queue.front().target;
        queue.pop_front();
        if (StartCollection(window, next))
            return;
    }
}

// Window's thread: the running collection has ended by itself.
void FinishCollection(MainWindow& window, const CollectionTarget& target, const std::string& failure)
{
    SetStatus(window, target.key, failure.empty() ? kCollectedStatus : kCollectionFailedStatus);
    window.State().collectionRunning = false;
    StartNextQueued(window);
    if (!failure.empty())
        platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kPagesLostMessage) + QString::fromStdString(failure),
                                        platform::MessageIcon::Error, platform::MessageButtons::Ok);
}

// Shows what the collection finds in the window. Runs on the collection's worker, which hands every
// change to the window's thread and goes on at once; a change not yet applied when the collection is
// stopped is dropped, but for the cells of a row already shown.
class CommentListFeed : public engine::CollectionObserver {
public:
    CommentListFeed(MainWindow& window, CollectionTarget target) : window_(window), target_(std::move(target)) {}

    // The row shows number, nickname and uid while the region is looked up. A comment already in
    // the list whose region lookup had failed gets no second row: its row is filled in instead.
    // Which row that is, the window's thread finds out when the insertion's turn comes; the
    // completion, posted after it, reads it there.
    void CommentRead(const engine::Comment& comment, const engine::CollectionFigures&) override
    {
        auto row = std::make_shared<ShownRow>();
        row_ = row;
        MainWindow* window = &window_;
        const std::string videoId = target_.videoId;
        platform::ReportToWindowThread(window, [window, row, videoId, identity = engine::CommentIdentity(comment),
                                                nickname = comment.nickname, uid = comment.uid] {
            ReportList* list = window->CommentList();
            if (const std::optional<std::uint64_t> existing = window->State().failedRegions.RowOf(videoId, identity);
                existing && list->RowOfKey(*existing) >= 0) {
                row->key = *existing;
                row->refilling = true;
                return;
            }
            const int inserted =
                list->InsertRow({std::to_string(list->RowCount() + 1), nickname, uid, {}, {}, {}, {}, videoId});
            row->key = list->RowKey(inserted);
        });
    }

    // A stopped collection still writes the cells it knows of the row it was filling. A row filled
    // in again keeps its cells but the region, which it takes when the lookup did not fail again.
    void CommentCompleted(const engine::Comment& comment, const engine::CollectionFigures&) override
    {
        if (!row_)
            return;
        ReportList* list = window_.CommentList();
        FailedRegionRows* failed = &window_.State().failedRegions;
        const bool failedAgain = comment.regionOutcome == engine::RegionOutcome::Failed;
        const Cells filled = {{3, comment.region}, {4, comment.secUid}, {5, comment.text}, {6, comment.time}};
        FailedRegionRow failedRow{0, target_.videoId, engine::CommentIdentity(comment), comment.secUid};
        const auto apply = [list, failed, filled, failedRow, failedAgain, row = std::move(row_)]() mutable {
            // An insertion dropped by the stop left no row to fill.
            if (row->key == 0)
                return;
            if (!row->refilling)
                WriteCells(list, row->key, filled);
            else if (!failedAgain)
                WriteCells(list, row->key, {filled.front()});
            failedRow.rowKey = row->key;
            if (failedAgain)
                failed->Add(failedRow);
            else
                failed->Remove(row->key);
        };
        platform::PostToWindowThread(list, apply);
    }

    // Posted, once per collection: the collection goes on at once.
    void RegionsFailing(const engine::RegionAnswer& lastFailure, const engine::CollectionFigures&) override
    {
        MainWindow* window = &window_;
        const QString text = QString::fromStdString(engine::RegionsFailingText(target_.videoId, lastFailure));
        platform::PostToWindowThread(window, [window, text] {
            platform::Dialogs().ShowMessage(window, text, platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        });
    }

    // Posted: the collection goes on at once, with its lookups skipped.
    void BrowserLost(const engine::CollectionFigures&) override
    {
        MainWindow* window = &window_;
        platform::PostToWindowThread(window, [window] {
            platform::Dialogs().ShowMessage(window, QString::fromUtf8(kBrowserGoneMessage),
                                            platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        });
    }

    // A stopped collection has had its status set by the stop button, which also emptied the queue.
    void CollectionEnded(const engine::CollectionEnd& end, const engine::CollectionFigures&) override
    {
        if (end.reason == engine::CollectionEndReason::Stopped)
            return;
        const std::string failure = end.reason == engine::CollectionEndReason::Failed
                                        ? engine::CollectionFailureText(target_.videoId, end)
                                        : std::string();
        MainWindow* window = &window_;
        platform::ReportToWindowThread(window, [window, target = target_, failure] {
            FinishCollection(*window, target, failure);
        });
    }

private:
    // The row a comment is shown in, as the window's thread settles it; key 0 until then, and for
    // good when the insertion was dropped.
    struct ShownRow {
        std::uint64_t key = 0;
        bool refilling = false;  // that row was in the list already, its lookup failed
    };

    MainWindow& window_;
    CollectionTarget target_;
    std::shared_ptr<ShownRow> row_;  // the row of the comment being read
};

}  // namespace

void RequestCommentCollection(MainWindow& window, int row)
{
    ApplicationState& state = window.State();
    ReportList* videos = window.VideoList();
    CollectionTarget target{videos->RowKey(row), videos->Cell(row, 2).toStdString(), std::nullopt};
    if (target.key == 0)
        return;
    if (const auto shown = state.shownComments.find(target.key); shown != state.shownComments.end())
        target.shownComments = shown->second;
    if (target.key != state.collectingKey.load())
        target.resume = state.journal.TakeCut(target.key);
    if (!state.collectionRunning) {
        StartCollection(window, target);
        return;
    }
    const bool waiting = std::any_of(state.collectionQueue.begin(), state.collectionQueue.end(),
                                     [&](const QueuedCollection& queued) { return queued.target.key == target.key; });
    if (waiting || target.key == state.collectingKey.load())
        return;
    state.collectionQueue.push_back({target, videos->Cell(row, 3).toStdString()});
    SetStatus(window, target.key, kQueuedStatus);
}

void StopCommentCollection(MainWindow& window)
{
    ApplicationState& state = window.State();
    if (state.collectingRow.load() < 0)
        return;
    // By key: the list may have been cleared and refilled since, so the number can name another video.
    if (state.collectionRunning) {
        SetStatus(window, state.collectingKey.load(), kCollectedStatus);
        platform::StopWorker(state.commentWorker);
        state.collectionRunning = false;
    }
    // A cut collection that was waiting can still be carried on later.
    for (const QueuedCollection& queued : state.collectionQueue) {
        WriteCells(window.VideoList(), queued.target.key, {{3, queued.earlierStatus}});
        if (queued.target.resume)
            state.journal.AddCut(queued.target.key, *queued.target.resume);
    }
    state.collectionQueue.clear();
}

void CommentWorker(MainWindow& window, const CollectionTarget& target, long long pages, bool withBrowser)
{
    const platform::AppConfig config = platform::LoadAppConfig();
    ApplicationState& state = window.State();
    engine::BrowserRegions browserRegions(state.browser, config.profilePageAddress, config.regionSelector,
                                          state.browserGone);
    engine::NoLookups noBrowser;
    engine::RegionSource& lookups = withBrowser ? static_cast<engine::RegionSource&>(browserRegions) : noBrowser;
    engine::CachedRegions regions(lookups, state.journal.Get(), engine::RegionCacheSeconds(config));
    CommentWorker(window, target, pages, regions, engine::Pacing{});
}

void CommentWorker(MainWindow& window, const CollectionTarget& target, long long pages, engine::RegionSource& regions,
                   const engine::Pacing& pacing)
{
    engine::CollectionInputs inputs =
        target.resume ? engine::ResumeInputs(*target.resume) : engine::CollectionInputs(target.videoId, pages);
    inputs.shownComments = target.shownComments;
    const std::optional<std::int64_t> resumedRun =
        target.resume ? std::optional<std::int64_t>(target.resume->runId) : std::nullopt;
    // The log before the window: an end line is written while a message waits for the user. The
    // journal before the window too: a row is durable no later than it is shown.
    engine::CollectionRunLog log;
    engine::CollectionJournal journal(window.State().journal.Get(), target.videoId, pages, resumedRun,
                                      JournalProblemTeller(window));
    CommentListFeed feed(window, target);
    engine::CollectionFanOut observers({&window.State().collectionProgress, &log, &journal, &feed});
    engine::CommentCollection(std::move(inputs), platform::LoadAppConfig(), regions, pacing).Run(observers);
}

void CommentWorker(MainWindow& window)
{
    struct Start {
        CollectionTarget target;
        long long pages;
        bool withBrowser;
    };
    const auto start = ReadOnWindow([&] {
        ReportList* videos = window.VideoList();
        const int row = videos->CurrentRow();
        ApplicationState& state = window.State();
        state.collectingRow = row;
        state.collectingKey = videos->RowKey(row);
        state.collectionRunning = true;
        videos->SetCell(row, 3, QString::fromUtf8(kCollectingStatus));
        return Start{{videos->RowKey(row), videos->Cell(row, 2).toStdString(), std::nullopt},
                     engine::TextToInteger(window.CommentPagesBox()->text().toStdString()), state.browserReady};
    });
    if (start)
        CommentWorker(window, start->target, start->pages, start->withBrowser);
}

}  // namespace korvex::app
