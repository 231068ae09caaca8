/*
 * Asks whether to bring back the rows of a run that was cut short and, on OK, refills both lists
 * from one snapshot of the journal. Videos go in first, then comments, then the cut collections,
 * which look for their video's row in the filled list. Along the way the window's state is filled
 * too: journal row links, comment counts, failed regions and the cuts to carry on.
 */
#include "app/JournalRestore.h"

#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "app/engine/CollectionJournal.h"
#include "app/journal/CommentKey.h"
#include "app/journal/Journal.h"
#include "platform/core/Log.h"
#include "platform/qt/Dialogs.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvex::app {

namespace {

// A row that was collecting when the run was cut is cut too, carried on or not.
std::string RestoredStatus(const std::string& status)
{
    return status == std::string_view(kCollectingStatus) ? kCutCollectionStatus : status;
}

void RestoreVideos(MainWindow& window, const journal::RestorableSession& restored)
{
    ReportList* list = window.VideoList();
    for (std::size_t i = 0; i < restored.videos.size(); ++i) {
        const journal::VideoRecord& video = restored.videos[i];
        const int row = list->InsertRow();
        // The count is taken after the insert, so it includes the new row: in an empty list the
        // first video gets number 1.
        list->SetCell(row, 0, QString::number(list->RowCount()));
        list->SetCell(row, 1, QString::fromStdString(video.title));
        list->SetCell(row, 2, QString::fromStdString(video.videoId));
        list->SetCell(row, 3, QString::fromStdString(RestoredStatus(video.status)));
        list->SetCell(row, 4, QString::fromStdString(video.time));
        // videoRowIds runs parallel to videos, so both must be read with the same index. This ties
        // the new list row to its existing journal row.
        window.State().journal.RestoredVideoRow(list->RowKey(row), restored.videoRowIds[i]);
        if (video.commentCount)
            window.State().shownComments[list->RowKey(row)] = *video.commentCount;
    }
}

void RestoreComments(MainWindow& window, const journal::RestorableSession& restored)
{
    ReportList* list = window.CommentList();
    std::vector<std::vector<std::string>> rows;
    rows.reserve(restored.comments.size());
    // Taken before the rows are appended, because comment i then sits at row first + i. With 3
    // rows already there, the first restored comment is row 3 and shows number 4.
    const int first = list->RowCount();
    long long number = first;
    for (const journal::CommentRecord& comment : restored.comments)
        rows.push_back({std::to_string(++number), comment.nickname, comment.uid, comment.region, comment.secUid,
                        comment.text, comment.time, comment.videoId});
    list->AppendRows(rows);
    // Regions whose lookup failed can still be filled in.
    for (std::size_t i = 0; i < restored.comments.size(); ++i) {
        // This second pass has to follow AppendRows, as a row has no key to ask for until it is in
        // the list.
        const journal::CommentRecord& comment = restored.comments[i];
        if (engine::RegionOutcomeOf(comment.regionOutcome) == engine::RegionOutcome::Failed)
            window.State().failedRegions.Add({list->RowKey(first + static_cast<int>(i)), comment.videoId,
                                              journal::CommentKey(comment), comment.secUid});
    }
}

// The last VideoList row of the video, where a double-click carries its collection on.
int LastRowOfVideo(ReportList* list, const std::string& videoId)
{
    // Searches from the bottom, so of several rows with the same video the lowest one is found.
    for (int row = list->RowCount() - 1; row >= 0; --row)
        if (list->CellText(row, 2) == videoId)
            return row;
    return -1;
}

void RestoreCutCollections(MainWindow& window, const journal::RestorableSession& restored)
{
    ReportList* videos = window.VideoList();
    // The reference is not const because each cut is moved into the window's journal at the end of
    // its turn. A cut whose video has no row is passed over.
    for (engine::CutCollection& cut : engine::CutCollections(restored)) {
        const int row = LastRowOfVideo(videos, cut.videoId);
        if (row < 0)
            continue;
        const std::uint64_t key = videos->RowKey(row);
        videos->SetCell(row, 3, QString::fromUtf8(kCutCollectionStatus));
        window.State().journal.SetVideoStatus(key, kCutCollectionStatus);
        // Logged before the move below, which may leave cut.videoId empty. With 3 of 10 pages done
        // the line says page 4 of 10.
        platform::LogInfo("journal", "the cut collection of video " + cut.videoId + " can carry on at page " +
                                         std::to_string(cut.pagesDone + 1) + " of " + std::to_string(cut.pagesAsked));
        window.State().journal.AddCut(key, std::move(cut));
    }
}

}  // namespace

void OfferRestore(MainWindow& window)
{
    WindowJournal& windowJournal = window.State().journal;
    windowJournal.ShowProblem(&window);
    journal::Journal* journal = windowJournal.Get();
    if (!journal)
        return;
    const journal::RestorableSession restored = journal->Restorable();
    windowJournal.ShowProblem(&window);
    if (restored.Empty())
        return;
    const platform::MessageAnswer answer =
        platform::Dialogs().ShowMessage(&window, QString::fromUtf8(kRestoreQuestion), platform::MessageIcon::None,
                                        platform::MessageButtons::OkCancel);
    // AdoptRestorable runs only after an OK. If it fails, the lists are still untouched and the
    // journal's problem is shown.
    if (answer != platform::MessageAnswer::Ok || !journal->AdoptRestorable()) {
        windowJournal.ShowProblem(&window);
        return;
    }
    RestoreVideos(window, restored);
    RestoreComments(window, restored);
    RestoreCutCollections(window, restored);
    platform::LogInfo("journal", "restored " + std::to_string(restored.videos.size()) + " videos and " +
                                     std::to_string(restored.comments.size()) + " comments of a run cut short");
    windowJournal.Commit(&window);
}

}  // namespace korvex::app
