#pragma once

#include "app/journal/JournalRecords.h"
#include "app/journal/Sqlite.h"
#include "platform/core/FileLock.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvex::journal {

class Journal;

// The program's journal, journal.db in the data folder (ProgramFolders.h), for window and batch runs.
std::filesystem::path ProgramJournalFile();

struct JournalOpening {
    std::unique_ptr<Journal> journal;  // empty when the file cannot be used
    std::string problem;               // why not, for the user; empty when it opened
};

// How adding a comment went.
enum class CommentStored { Added, AlreadyStored, Failed };

// A crash-safe record of every row that reaches the two lists, of the runs that found them, and of
// the commenters' regions (an SQLite file in WAL mode, one running program at a time). What was
// committed survives a crash, a kill or a power cut. Rows added since the last Commit are one
// transaction.
//
// The journal is never a reason to lose a collection: the first failure (a full disk, a file
// damaged underneath) turns it off for the rest of the run, and TakeProblem hands out its cause
// once. Every call is safe from any thread.
class Journal {
public:
    // The schema this program writes; a file of a newer one is refused and never written.
    // 1 + the upgrades of JournalSchema.cpp.
    static constexpr int kSchemaVersion = 4;

    // Opens or creates the file and starts this run's session. Refused when another running program
    // holds it, when it is damaged, of a newer schema, or cannot be created.
    static JournalOpening Open(const std::filesystem::path& file, std::int64_t now);

    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    // What the session before this one left when it did not end cleanly; empty otherwise.
    RestorableSession Restorable();
    // Takes what Restorable found into this session: its rows are this session's list rows, and its
    // cut runs can be carried on with RecordPage and EndRun.
    bool AdoptRestorable();

    // A run without a window records what it was asked; the runs begun after belong to it.
    bool BeginBatch(const BatchRecord& batch);
    // Carries on the batch that Restorable found: it becomes this session's, and the runs begun
    // after belong to it.
    bool ContinueBatch(std::int64_t batchId);

    // A row of the video list; its id, or empty when it could not be stored.
    std::optional<std::int64_t> AddVideo(const VideoRecord& video);
    bool SetVideoStatus(std::int64_t rowId, const std::string& status);
    // A row of the comment list. A comment stored before (same video, same CommentKey) is stored once
    // and counts as this session's; its cells stay, but a region whose lookup had failed takes the
    // new one when the new lookup did not fail.
    CommentStored AddComment(const CommentRecord& comment);
    // A region looked up again for a stored comment whose lookup had failed.
    bool UpdateRegion(const std::string& videoId, const std::string& commentKey, const std::string& region,
                      const std::string& regionOutcome);
    // The window's list was cleared: its rows stay in the file but are no longer this session's.
    bool ClearVideos();
    bool ClearComments();

    // A run and its progress: after each page, the pages done and the cursor of the next page.
    std::optional<std::int64_t> BeginRun(const RunRecord& run, std::int64_t now);
    bool RecordPage(std::int64_t runId, int pagesDone, const std::string& nextCursor);
    bool EndRun(std::int64_t runId, const std::string& reason, std::int64_t now);

    // Makes everything since the last commit durable.
    bool Commit();

    // A commenter's region read at most `maxAgeSeconds` before `now`.
    std::optional<std::string> CachedRegion(const std::string& secUid, std::int64_t maxAgeSeconds, std::int64_t now);
    bool StoreRegion(const std::string& secUid, const std::string& region, std::int64_t now);

    // Commits and marks the session as ended cleanly: the next start offers no restore.
    bool CloseCleanly();

    // The first failure since the journal opened, once; empty afterwards and while nothing failed.
    std::string TakeProblem();
    bool Working();

private:
    Journal(SqliteDatabase database, platform::FileLock lock, std::filesystem::path file);

    bool StartSession(std::int64_t now);
    void ReadBatch(RestorableSession& restorable);
    bool ClearList(const std::string& sql);
    bool Run(std::string_view sql);
    bool Fail(const SqliteError& error);
    bool Begin();
    // A prepared statement, kept for the journal's life and reset for this use; null once failed.
    SqliteStatement* Statement(const std::string& sql);
    // The statement within this session's open transaction; null once failed.
    SqliteStatement* Write(const std::string& sql);
    // Runs a statement that returns no rows.
    bool Finish(SqliteStatement& statement);

    std::mutex mutex_;
    SqliteDatabase database_;
    std::unordered_map<std::string, SqliteStatement> statements_;
    platform::FileLock lock_;
    std::filesystem::path file_;
    std::int64_t sessionId_ = 0;
    std::int64_t previousSessionId_ = 0;  // the session before, when it did not end cleanly
    std::int64_t nextPosition_ = 1;       // orders rows as the lists showed them
    std::int64_t batchId_ = 0;            // the batch this session runs; 0 for the window
    bool inTransaction_ = false;
    bool failed_ = false;
    std::string problem_;
    bool problemTaken_ = false;
};

}  // namespace korvex::journal
