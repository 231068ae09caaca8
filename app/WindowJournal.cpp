/*
 * Links the window's rows, known by row key, to rows of the journal, and keeps the cut collections
 * that can be carried on. Adding or restoring a video records the link that SetVideoStatus later
 * looks up. Problems met on the way are held until ShowProblem, which Commit calls as well.
 */
#include "app/WindowJournal.h"

#include "app/engine/CachedRegions.h"
#include "app/journal/Journal.h"
#include "platform/core/Log.h"
#include "platform/qt/Dialogs.h"
#include "platform/qt/WindowThread.h"

#include <QString>
#include <QWidget>

#include <utility>

namespace korvex::app {

// Defined here, where Journal is a complete type, because the header only declares it and the
// unique_ptr has to be able to delete it.
WindowJournal::WindowJournal() = default;
WindowJournal::~WindowJournal() = default;

std::function<void(const std::string&)> JournalProblemTeller(QWidget& window)
{
    QWidget* shownOver = &window;
    return [shownOver](const std::string& problem) {
        // The text is copied into the posted call, since the worker's string may be gone by the
        // time the window's thread shows it.
        platform::PostToWindowThread(shownOver, [shownOver, text = QString::fromStdString(problem)] {
            platform::Dialogs().ShowMessage(shownOver, text, platform::MessageIcon::Warning,
                                            platform::MessageButtons::Ok);
        });
    };
}

void WindowJournal::Open(const std::filesystem::path& file)
{
    // One program holds the file at a time: the journal before goes first.
    journal_.reset();
    // The links hold row numbers of the journal just closed, which mean nothing in the next one.
    videoRows_.clear();
    cuts_.clear();
    // Taking the error code keeps a failure from throwing; the opening is tried either way.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    journal::JournalOpening opening = journal::Journal::Open(file, engine::SystemEpochSeconds());
    journal_ = std::move(opening.journal);
    openingProblem_ = std::move(opening.problem);
}

void WindowJournal::AddVideoRow(std::uint64_t rowKey, const journal::VideoRecord& video)
{
    if (!journal_)
        return;
    // Without a row number no link is made, and later status changes for this key are passed over.
    if (const std::optional<std::int64_t> row = journal_->AddVideo(video))
        videoRows_[rowKey] = *row;
}

void WindowJournal::RestoredVideoRow(std::uint64_t rowKey, std::int64_t journalRow)
{
    // Only the link is recorded, as the journal already has this row.
    videoRows_[rowKey] = journalRow;
}

void WindowJournal::SetVideoStatus(std::uint64_t rowKey, const std::string& status)
{
    const auto found = videoRows_.find(rowKey);
    if (journal_ && found != videoRows_.end())
        journal_->SetVideoStatus(found->second, status);
}

void WindowJournal::VideoListCleared()
{
    videoRows_.clear();
    cuts_.clear();
    if (journal_)
        journal_->ClearVideos();
}

void WindowJournal::CommentListCleared()
{
    // Without the reset, 100 exported rows followed by a clearing and 40 new ones would compare 40
    // with 100 and count as exported.
    commentRowsExported_ = 0;
    if (journal_)
        journal_->ClearComments();
}

void WindowJournal::Commit(QWidget* window)
{
    if (!journal_)
        return;
    journal_->Commit();
    ShowProblem(window);
}

void WindowJournal::AddCut(std::uint64_t rowKey, engine::CutCollection cut)
{
    cuts_[rowKey] = std::move(cut);
}

std::optional<engine::CutCollection> WindowJournal::TakeCut(std::uint64_t rowKey)
{
    const auto found = cuts_.find(rowKey);
    if (found == cuts_.end())
        return std::nullopt;
    engine::CutCollection cut = std::move(found->second);
    cuts_.erase(found);
    return cut;
}

void WindowJournal::ShowProblem(QWidget* window)
{
    // The opening's problem goes first and is emptied by the exchange, so it is shown once. A
    // problem of the journal itself is then left for the next call.
    std::string problem = std::exchange(openingProblem_, {});
    if (problem.empty() && journal_)
        problem = journal_->TakeProblem();
    if (problem.empty())
        return;
    platform::Dialogs().ShowMessage(window, QString::fromStdString(problem), platform::MessageIcon::Warning,
                                    platform::MessageButtons::Ok);
}

void WindowJournal::CloseCleanly()
{
    if (journal_ && !journal_->CloseCleanly())
        platform::LogWarning("journal", "the journal could not be closed cleanly: the next start offers a restore");
}

}  // namespace korvex::app
