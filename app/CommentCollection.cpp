#include "app/CommentCollection.h"

#include "app/MainWindow.h"
#include "app/PageFetch.h"
#include "app/RegionLookup.h"
#include "app/ReportList.h"
#include "app/ServiceTime.h"
#include "app/TextToInteger.h"
#include "app/WindowCalls.h"
#include "app/WindowTexts.h"
#include "dataservice/DataServiceClient.h"
#include "json/scriptjson/ScriptJson.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"
#include "platform/qt/Dialogs.h"

#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace korvex::app {

namespace {

using Cells = std::vector<std::pair<int, std::string>>;

struct Comment {
    std::string secUid;
    std::string time;
    std::string nickname;
    std::string uid;
    std::string text;
};

Comment ReadComment(json::ScriptJson& page, int index)
{
    const std::string item = "result.comments[" + std::to_string(index) + "]";
    Comment comment;
    comment.secUid = page.GetText(item + ".user['sec_uid']");
    comment.time = ServiceTimeText(page, item + "['create_time']");
    comment.nickname = page.GetText(item + ".user.nickname");
    comment.uid = page.GetText(item + ".user.uid");
    comment.text = page.GetText(item + ".text");
    return comment;
}

// Window's thread: sets cells of a row named by its key; a row that has gone meanwhile is left alone.
void WriteCells(ReportList* list, std::uint64_t key, const Cells& cells)
{
    const int row = list->RowOfKey(key);
    for (const auto& [column, text] : cells)
        list->SetCell(row, column, QString::fromStdString(text));
}

void SetStatus(MainWindow& window, std::uint64_t key, const char* status)
{
    WriteCells(window.VideoList(), key, {{3, status}});
}

// The region of one commenter. The first lookup that finds the browser gone tells the user; from
// then on lookups are skipped at once until the browser is initialised again.
std::string RegionOf(MainWindow& window, const std::string& secUid, const std::string& profilePageAddress)
{
    ApplicationState& state = window.State();
    if (state.browserGone.load())
        return {};
    const RegionLookup lookup = LookUpRegion(state.browser, profilePageAddress, secUid);
    if (lookup.browserGone && !state.browserGone.exchange(true)) {
        platform::LogWarning("collection", "the browser has gone; region lookups are skipped until it is initialised");
        platform::PostToWindowThread(&window, [&window] {
            platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kBrowserGoneMessage),
                                            platform::MessageIcon::Warning, platform::MessageButtons::Ok);
        });
    }
    return lookup.region;
}

// One comment: the row shows number, nickname and uid while its region is looked up. False when
// the worker was told to stop; the cells known by then are written all the same.
bool AddCommentRow(MainWindow& window, const Comment& comment, const std::string& profilePageAddress)
{
    ReportList* list = window.CommentList();
    const auto key = ReadOnWindow([&] {
        const int row = list->InsertRow();
        list->SetCell(row, 0, QString::number(list->RowCount()));
        list->SetCell(row, 1, QString::fromStdString(comment.nickname));
        list->SetCell(row, 2, QString::fromStdString(comment.uid));
        return list->RowKey(row);
    });
    if (!key)
        return false;
    const std::string region = RegionOf(window, comment.secUid, profilePageAddress);
    const Cells cells = {{3, region}, {4, comment.secUid}, {5, comment.text}, {6, comment.time}};
    if (platform::RunOnWindowThread([&] { WriteCells(list, *key, cells); }))
        return true;
    platform::PostToWindowThread(list, [list, key = *key, cells] { WriteCells(list, key, cells); });
    return false;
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
    const std::string pages = window.CommentPagesBox()->text().toStdString();
    state.commentWorker =
        platform::StartWorker([&window, target, pages] { CommentWorker(window, target, pages); });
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

}  // namespace

void RequestCommentCollection(MainWindow& window, int row)
{
    ApplicationState& state = window.State();
    ReportList* videos = window.VideoList();
    const CollectionTarget target{videos->RowKey(row), videos->Cell(row, 2).toStdString()};
    if (target.key == 0)
        return;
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
    for (const QueuedCollection& queued : state.collectionQueue)
        WriteCells(window.VideoList(), queued.target.key, {{3, queued.earlierStatus}});
    state.collectionQueue.clear();
}

void CommentWorker(MainWindow& window, const CollectionTarget& target, const std::string& pagesText)
{
    const platform::AppConfig config = platform::LoadAppConfig();
    const dataservice::DataServiceClient client(config);
    json::ScriptJson page;

    std::string failure;
    std::string cursor = "0";
    const long long pages = TextToInteger(pagesText);
    for (long long pageNumber = 1; pageNumber <= pages; ++pageNumber) {
        const FetchedPage fetched = FetchPage([&] { return client.GetComments(target.videoId, cursor); }, page);
        if (fetched.outcome == FetchedPage::Outcome::Stopped)
            return;
        if (fetched.outcome == FetchedPage::Outcome::Failed) {
            failure = "视频 " + target.videoId + " 第 " + std::to_string(pageNumber) + " 页：" + fetched.reason;
            break;
        }
        const int count = page.Count("result.comments");
        cursor = page.GetText("result.cursor");
        for (int i = 0; i < count; ++i) {
            if (!AddCommentRow(window, ReadComment(page, i), config.profilePageAddress))
                return;
            platform::Pause(1000);
            if (platform::StopRequested())
                return;
        }
    }
    platform::RunOnWindowThread([&] { FinishCollection(window, target, failure); });
}

void CommentWorker(MainWindow& window)
{
    struct Start {
        CollectionTarget target;
        std::string pages;
    };
    const auto start = ReadOnWindow([&] {
        ReportList* videos = window.VideoList();
        const int row = videos->CurrentRow();
        ApplicationState& state = window.State();
        state.collectingRow = row;
        state.collectingKey = videos->RowKey(row);
        state.collectionRunning = true;
        videos->SetCell(row, 3, QString::fromUtf8(kCollectingStatus));
        return Start{{videos->RowKey(row), videos->Cell(row, 2).toStdString()},
                     window.CommentPagesBox()->text().toStdString()};
    });
    if (start)
        CommentWorker(window, start->target, start->pages);
}

}  // namespace korvex::app
