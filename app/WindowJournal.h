#pragma once

#include "app/engine/CollectionJournal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QWidget;

namespace korvex::journal {
class Journal;
}

namespace korvex::app {

// The window's side of the journal: which journal row each VideoList row is, the cut collections
// that a double-click carries on, and whether the comment list holds rows no export has written.
// The window's thread only; the journal itself may be used from any thread. Without a journal
// (none could be opened, or the tests' windows) every call does nothing and the window works alone.
class WindowJournal {
public:
    WindowJournal();
    ~WindowJournal();
    WindowJournal(const WindowJournal&) = delete;
    WindowJournal& operator=(const WindowJournal&) = delete;

    // Opens the journal file; a problem is kept for ShowProblem.
    void Open(const std::filesystem::path& file);
    journal::Journal* Get() const { return journal_.get(); }

    void AddVideoRow(std::uint64_t rowKey, const journal::VideoRecord& video);
    void RestoredVideoRow(std::uint64_t rowKey, std::int64_t journalRow);
    void SetVideoStatus(std::uint64_t rowKey, const std::string& status);
    void VideoListCleared();
    void CommentListCleared();
    // Makes everything written so far durable, and tells its problem when it failed.
    void Commit(QWidget* window);

    void AddCut(std::uint64_t rowKey, engine::CutCollection cut);
    // The cut collection of that row, taken: it is carried on once.
    std::optional<engine::CutCollection> TakeCut(std::uint64_t rowKey);

    // The comment list's rows up to `rowCount` have been exported.
    void CommentsExported(int rowCount) { commentRowsExported_ = rowCount; }
    bool HasUnexportedComments(int rowCount) const { return rowCount > commentRowsExported_; }

    // Shows the journal's problem, the first one only, over `window`.
    void ShowProblem(QWidget* window);
    // Marks the run as ended cleanly: the next start offers no restore.
    void CloseCleanly();

private:
    std::unique_ptr<journal::Journal> journal_;
    std::string openingProblem_;
    std::unordered_map<std::uint64_t, std::int64_t> videoRows_;
    std::unordered_map<std::uint64_t, engine::CutCollection> cuts_;
    int commentRowsExported_ = 0;
};

// Shows a journal problem that a worker came upon over the window, without waiting for the user.
std::function<void(const std::string&)> JournalProblemTeller(QWidget& window);

}  // namespace korvex::app
