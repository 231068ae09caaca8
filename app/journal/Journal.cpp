/*
 * Keeps collected videos, comments, runs and batches in a SQLite file so that a session cut short
 * can be taken up again. Open takes a lock file, prepares the database and starts a session row;
 * writes then gather in one transaction that the first of them opens and Commit ends. The first
 * failure rolls that transaction back and turns the journal off for good, while callers carry on
 * and learn of it from return values and TakeProblem. Methods that touch this state lock mutex_,
 * and the helpers beneath them expect it held.
 */
#include "app/journal/Journal.h"

#include "app/journal/CommentKey.h"
#include "app/journal/JournalSchema.h"
#include "platform/core/Log.h"
#include "platform/core/ProgramFolders.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvex::journal {

namespace {

const char* kLog = "journal";

std::string Named(const std::filesystem::path& file)
{
    return file.string();
}

// Why the system refused the journal, in the user's words; empty for a cause without a name of its own.
std::string SystemCause(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT: return "磁盘已满";
    case EROFS: return "文件夹只读";
    case EACCES:
    case EPERM: return "没有读写采集记录文件的权限";
    case EFBIG: return "采集记录文件超出了系统允许的大小";
    default: break;
    }
    return {};
}

// Why the journal cannot be used, in the user's words: SQLite's own texts are English and go to
// the log only.
std::string Cause(const SqliteError& error)
{
    if (error.code == SQLITE_FULL)
        return "磁盘已满";
    // The system's error goes ahead of SQLite's code because it says more: SQLITE_IOERR with EROFS
    // is told as a read-only folder, and as a plain read or write error only when the system error
    // has no text here.
    if (std::string cause = SystemCause(error.systemError); !cause.empty())
        return cause;
    switch (error.code) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "采集记录文件已损坏";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "采集记录文件正被另一个程序使用";
    case SQLITE_READONLY: return "采集记录文件只读";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "没有读写采集记录文件的权限";
    case SQLITE_IOERR: return "读写采集记录文件时出错";
    default: break;
    }
    return "无法使用采集记录文件";
}

// The cause of a journal that cannot be opened, saying that it is the journal.
std::string OpenCause(const std::string& cause)
{
    // "文件夹只读" gets the journal named after it, while "采集记录文件已损坏" names it already and stays as it
    // is.
    return cause.find("采集记录") == std::string::npos ? cause + "，无法使用采集记录" : cause;
}

// The folder the journal is in, when it is what stops the journal.
std::string FolderCause(const std::filesystem::path& file)
{
    // A bare file name has no parent path, so the current folder is asked instead.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    struct statvfs mounted {};
    // A read-only mount and a full disk are looked for before the permission test, since a folder
    // can be writable by its permissions and still have no room. If statvfs fails, the permission
    // test alone decides.
    if (::statvfs(folder.c_str(), &mounted) == 0) {
        if ((mounted.f_flag & ST_RDONLY) != 0)
            return "文件夹只读";
        if (mounted.f_bavail == 0)
            return "磁盘已满";
    }
    if (::access(folder.c_str(), W_OK) != 0)
        return SystemCause(errno);
    return {};
}

std::string SqliteDetail(const SqliteError& error)
{
    return "[sqlite " + std::to_string(error.code) + ": " + error.message +
           (error.systemError != 0 ? ", " + std::string(std::strerror(error.systemError)) : std::string()) + "]";
}

// What the user is told when the file cannot be used at all; the log gets SQLite's own words too.
std::string OpenProblem(const std::filesystem::path& file, const SqliteError& error)
{
    std::string cause = Cause(error);
    // SQLITE_CANTOPEN does not say why the file would not open, so only then does the folder's
    // cause replace the one from the error. Other codes keep their own.
    if (const std::string folderCause = FolderCause(file); error.code == SQLITE_CANTOPEN && !folderCause.empty())
        cause = folderCause;
    const std::string problem = OpenCause(cause) + "，本次采集不写入记录：" + Named(file);
    platform::LogWarning(kLog, problem + " " + SqliteDetail(error));
    return problem;
}

// A list kept as one text: every item followed by a line break, so that no items and one empty
// item differ.
std::string Lines(const std::vector<std::string>& items)
{
    // No items give an empty text, one empty item gives a single line break, and "a" with "b"
    // gives "a\nb\n". Items must not hold line breaks themselves, because Items would split them
    // there.
    std::string text;
    for (const std::string& item : items)
        text += item + "\n";
    return text;
}

// The inverse of Lines: each line break closes one item, so an empty text gives no items, and text
// after the last break is not taken as one.
std::vector<std::string> Items(const std::string& lines)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start)) {
        items.push_back(lines.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace

std::filesystem::path ProgramJournalFile()
{
    return platform::Folders().data / "journal.db";
}

// The order matters: lock, database, schema, settings, session. Each step relies on the one
// before, and a failure at any of them returns no journal but a text for the user.
JournalOpening Journal::Open(const std::filesystem::path& file, std::int64_t now)
{
    platform::FileLock::Failure lockFailure = platform::FileLock::Failure::None;
    std::string lockMessage;
    std::filesystem::path lockFile = file;
    lockFile += ".lock";
    // The lock is taken before the database is opened, so that a second instance is turned away
    // without touching the file. It has its own file beside the journal: "journal.db" is guarded
    // by "journal.db.lock".
    std::optional<platform::FileLock> lock = platform::FileLock::TryAcquire(lockFile, lockFailure, lockMessage);
    if (!lock) {
        const std::string folderCause = FolderCause(file);
        const std::string problem =
            lockFailure == platform::FileLock::Failure::HeldElsewhere
                ? "采集记录正被另一个运行中的本程序使用，本次采集不写入记录：" + Named(file)
                : OpenCause(folderCause.empty() ? "无法使用采集记录文件" : folderCause) + "，本次采集不写入记录：" +
                      Named(file);
        platform::LogWarning(kLog, problem + (lockMessage.empty() ? "" : " [" + lockMessage + "]"));
        return {nullptr, problem};
    }

    SqliteError error;
    std::optional<SqliteDatabase> database = SqliteDatabase::Open(file, true, error);
    int found = 0;
    SchemaState schema = SchemaState::Failed;
    if (database) {
        // The wait of up to 5000 ms for another connection's lock is set before the schema work,
        // so that this work has it too.
        sqlite3_busy_timeout(database->get(), 5000);
        schema = PrepareSchema(*database, kSchemaVersion, found, error);
    }
    // A newer file is left before the settings below, because switching to WAL is itself written
    // into the database file.
    if (schema == SchemaState::Newer) {
        const std::string problem = "采集记录文件的版本（" + std::to_string(found) + "）比本程序认识的（" +
                                    std::to_string(kSchemaVersion) + "）新，本程序不改动它，本次采集不写入记录：" +
                                    Named(file);
        platform::LogWarning(kLog, problem);
        return {nullptr, problem};
    }
    // WAL keeps readers and the writer apart; FULL makes every commit survive a power cut.
    if (schema == SchemaState::Ready) {
        for (const char* setting : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"}) {
            if (error = database->Execute(setting); error.Failed())
                break;
        }
    }
    if (schema != SchemaState::Ready || error.Failed())
        return {nullptr, OpenProblem(file, error)};

    // The journal takes over both the connection and the lock, so the file stays locked for as
    // long as the journal lives.
    std::unique_ptr<Journal> journal(new Journal(std::move(*database), std::move(*lock), file));
    if (!journal->StartSession(now))
        return {nullptr, OpenProblem(file, journal->database_.LastError())};
    return {std::move(journal), {}};
}

// Notes whether the session before ended cleanly, where the lists' order goes on, and starts this
// run's session.
bool Journal::StartSession(std::int64_t now)
{
    std::lock_guard guard(mutex_);
    // The latest session has to be read before this run's row is inserted, or the query would find
    // the new row. previousSessionId_ stays 0 if there was no session or the last one ended
    // cleanly, which means there is nothing to restore.
    if (SqliteStatement* last = Statement("SELECT id, ended_cleanly FROM sessions ORDER BY id DESC LIMIT 1")) {
        if (last->Step() && last->Integer(1) == 0)
            previousSessionId_ = last->Integer(0);
        if (last->Error().Failed())
            Fail(last->Error());
        else
            last->Reset();
    }
    // Videos and comments share one position counter. With videos up to 7 and comments up to 12
    // the next position is 13, and with both tables empty it is 1. The coalesce calls are needed
    // because SQLite's two-argument max gives NULL if either side is NULL.
    if (SqliteStatement* position = Statement("SELECT max(coalesce((SELECT max(position) FROM videos), 0), "
                                              "coalesce((SELECT max(position) FROM comments), 0))")) {
        if (position->Step())
            nextPosition_ = position->Integer(0) + 1;
        if (position->Error().Failed())
            Fail(position->Error());
        else
            position->Reset();
    }
    // This insert uses Statement and not Write, so it does not wait for a Commit: a run that dies
    // before its first Commit still leaves a session row for the next start to find.
    SqliteStatement* session = Statement("INSERT INTO sessions (started_at) VALUES (?)");
    if (!session)
        return false;
    session->Bind(1, now);
    if (!Finish(*session))
        return false;
    sessionId_ = database_.LastInsertId();
    return true;
}

Journal::Journal(SqliteDatabase database, platform::FileLock lock, std::filesystem::path file)
    : database_(std::move(database)), lock_(std::move(lock)), file_(std::move(file))
{
}

// Pending writes are committed, but the session is not marked as ended cleanly; only CloseCleanly
// does that. After a failure there is nothing to commit, as Fail has rolled back.
Journal::~Journal()
{
    std::lock_guard guard(mutex_);
    if (inTransaction_ && !failed_)
        Run("COMMIT");
    // Statements go before the connection they belong to.
    statements_.clear();
}

// Records and logs the first failure only; later ones change nothing. It returns false in both
// cases so that callers can return its result directly. Once failed_ is set, Statement and Begin
// refuse, which stops further reads and writes.
bool Journal::Fail(const SqliteError& error)
{
    if (failed_)
        return false;
    failed_ = true;
    problem_ = Cause(error) + "，采集记录停止写入，采集继续：" + Named(file_);
    platform::LogWarning(kLog, problem_ + " " + SqliteDetail(error));
    // All writes since the last Commit are lost here. The rollback goes straight to the database,
    // and its result is not looked at because the journal is already off.
    if (inTransaction_) {
        database_.Execute("ROLLBACK");
        inTransaction_ = false;
    }
    return false;
}

bool Journal::Run(std::string_view sql)
{
    const SqliteError error = database_.Execute(sql);
    return !error.Failed() || Fail(error);
}

// Prepares each SQL text once and hands the same statement out again after a reset. A caller must
// therefore be done with a statement before asking for the same text again, or its rows start
// over. Null means that the journal is off, either from before or through this very failure.
SqliteStatement* Journal::Statement(const std::string& sql)
{
    if (failed_)
        return nullptr;
    if (auto found = statements_.find(sql); found != statements_.end()) {
        found->second.Reset();
        return &found->second;
    }
    SqliteError error;
    std::optional<SqliteStatement> statement = database_.Prepare(sql, error);
    if (!statement) {
        Fail(error);
        return nullptr;
    }
    return &statements_.emplace(sql, std::move(*statement)).first->second;
}

// Opens the transaction on the first write and does nothing while one is open. IMMEDIATE takes the
// write lock right away, so that a clash with another connection shows here and not halfway
// through the writes.
bool Journal::Begin()
{
    if (failed_)
        return false;
    if (inTransaction_)
        return true;
    if (!Run("BEGIN IMMEDIATE"))
        return false;
    inTransaction_ = true;
    return true;
}

// The way in for changes that may wait: what is written through it becomes lasting at the next
// Commit, at CloseCleanly or in the destructor.
SqliteStatement* Journal::Write(const std::string& sql)
{
    return Begin() ? Statement(sql) : nullptr;
}

// Step returns false both at the end and on an error, so the error has to be checked after the
// loop before the statement counts as done.
bool Journal::Finish(SqliteStatement& statement)
{
    while (statement.Step()) {
    }
    const bool ok = !statement.Error().Failed() || Fail(statement.Error());
    if (!failed_)
        statement.Reset();
    return ok;
}

// Reads what the session before left behind and changes nothing. It has to be called before
// AdoptRestorable, which clears previousSessionId_ and so leaves this with an empty result.
RestorableSession Journal::Restorable()
{
    std::lock_guard guard(mutex_);
    RestorableSession restorable;
    if (previousSessionId_ == 0 || failed_)
        return restorable;
    if (SqliteStatement* videos =
            Statement("SELECT id, video_id, title, status, time, comment_count FROM videos WHERE session_id = ? "
                      "ORDER BY position")) {
        videos->Bind(1, previousSessionId_);
        while (videos->Step()) {
            // Row ids and videos are filled in step, so the same index in both lists means the
            // same video, and its row id can go to SetVideoStatus.
            restorable.videoRowIds.push_back(videos->Integer(0));
            restorable.videos.push_back({videos->Text(1), videos->Text(2), videos->Text(3), videos->Text(4),
                                         videos->IsNull(5) ? std::nullopt : std::optional(videos->Integer(5))});
        }
        if (videos->Error().Failed())
            Fail(videos->Error());
    }
    if (SqliteStatement* comments =
            Statement("SELECT video_id, cid, nickname, uid, region, sec_uid, text, time, create_time, region_outcome "
                      "FROM comments WHERE session_id = ? ORDER BY position")) {
        comments->Bind(1, previousSessionId_);
        while (comments->Step())
            restorable.comments.push_back({comments->Text(0), comments->Text(1), comments->Text(2), comments->Text(3),
                                           comments->Text(4), comments->Text(5), comments->Text(6), comments->Text(7),
                                           comments->Integer(8), comments->Text(9)});
        if (comments->Error().Failed())
            Fail(comments->Error());
    }
    // Only runs without an end time were cut. The fixed false and empty text at the end of each
    // record stand for not ended and no end reason, which ReadBatch reads from the table instead.
    if (SqliteStatement* runs = Statement("SELECT id, kind, target, settings, pages_done, next_cursor FROM runs "
                                          "WHERE session_id = ? AND ended_at IS NULL ORDER BY id")) {
        runs->Bind(1, previousSessionId_);
        while (runs->Step())
            restorable.cutRuns.push_back({runs->Integer(0), runs->Text(1), runs->Text(2), runs->Text(3),
                                          static_cast<int>(runs->Integer(4)), runs->Text(5), false, {}});
        if (runs->Error().Failed())
            Fail(runs->Error());
    }
    ReadBatch(restorable);
    // One failed query discards everything read so far, so the caller never gets lists that are
    // only partly filled.
    return failed_ ? RestorableSession{} : restorable;
}

// Takes the newest batch of the session before, if it has one. It runs under the lock Restorable
// holds and must not take it again.
void Journal::ReadBatch(RestorableSession& restorable)
{
    SqliteStatement* batch =
        Statement("SELECT id, inputs, searches, place_mode, video_pages, comment_pages, output, video_ids_output, "
                  "filter_keywords, filter_by, browser, show_browser FROM batches WHERE session_id = ? "
                  "ORDER BY id DESC LIMIT 1");
    if (!batch)
        return;
    batch->Bind(1, previousSessionId_);
    if (batch->Step())
        restorable.batch = BatchRecord{batch->Integer(0),      Items(batch->Text(1)), batch->Integer(2) != 0,
                                       batch->Integer(3) != 0, batch->Integer(4),     batch->Integer(5),
                                       batch->Text(6),         batch->Text(7),        Items(batch->Text(8)),
                                       batch->Text(9),         batch->Text(10),       batch->Integer(11) != 0};
    if (batch->Error().Failed())
        Fail(batch->Error());
    if (!restorable.batch || failed_)
        return;
    // Runs are picked by batch and not by session, and ended ones are included. A batch continued
    // over several sessions thus shows all its runs, finished or cut, in the order they began.
    SqliteStatement* runs = Statement("SELECT id, kind, target, settings, pages_done, next_cursor, ended_at IS NOT "
                                      "NULL, coalesce(end_reason, '') FROM runs WHERE batch_id = ? ORDER BY id");
    if (!runs)
        return;
    runs->Bind(1, restorable.batch->id);
    while (runs->Step())
        restorable.batchRuns.push_back({runs->Integer(0), runs->Text(1), runs->Text(2), runs->Text(3),
                                        static_cast<int>(runs->Integer(4)), runs->Text(5), runs->Integer(6) != 0,
                                        runs->Text(7)});
    if (runs->Error().Failed())
        Fail(runs->Error());
}

// Once the batch is stored, BeginRun ties each new run to it, until another batch takes its place.
// A failed insert leaves batchId_ as it was.
bool Journal::BeginBatch(const BatchRecord& batch)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* insert = Write(
        "INSERT INTO batches (session_id, inputs, searches, place_mode, video_pages, comment_pages, output, "
        "video_ids_output, filter_keywords, filter_by, browser, show_browser) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert)
        return false;
    insert->Bind(1, sessionId_);
    insert->Bind(2, Lines(batch.inputs));
    insert->Bind(3, std::int64_t{batch.searches});
    insert->Bind(4, std::int64_t{batch.placeMode});
    insert->Bind(5, static_cast<std::int64_t>(batch.videoPages));
    insert->Bind(6, static_cast<std::int64_t>(batch.commentPages));
    insert->Bind(7, batch.output);
    insert->Bind(8, batch.videoIdsOutput);
    insert->Bind(9, Lines(batch.filterKeywords));
    insert->Bind(10, batch.filterBy);
    insert->Bind(11, batch.browser);
    insert->Bind(12, std::int64_t{batch.showBrowser});
    if (!Finish(*insert))
        return false;
    batchId_ = database_.LastInsertId();
    return true;
}

// Moves a stored batch to this session, so that Restorable finds it again if this session is cut
// too. Its earlier runs keep their batch id, and new ones join them. The id must be that of a
// stored batch, since an update that matches no row also counts as success.
bool Journal::ContinueBatch(std::int64_t batchId)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* adopt = Write("UPDATE batches SET session_id = ? WHERE id = ?");
    if (!adopt)
        return false;
    adopt->Bind(1, sessionId_);
    adopt->Bind(2, batchId);
    if (!Finish(*adopt))
        return false;
    batchId_ = batchId;
    return true;
}

// Takes over the lists and the cut runs of the session before; runs that ended stay with it, and a
// batch moves only through ContinueBatch. The three updates share one transaction, so they become
// lasting together or not at all.
bool Journal::AdoptRestorable()
{
    std::lock_guard guard(mutex_);
    if (previousSessionId_ == 0)
        return true;
    for (const char* sql : {"UPDATE videos SET session_id = ?1 WHERE session_id = ?2",
                            "UPDATE comments SET session_id = ?1 WHERE session_id = ?2",
                            "UPDATE runs SET session_id = ?1 WHERE session_id = ?2 AND ended_at IS NULL"}) {
        SqliteStatement* move = Write(sql);
        if (!move)
            return false;
        move->Bind(1, sessionId_);
        move->Bind(2, previousSessionId_);
        if (!Finish(*move))
            return false;
    }
    // With the id cleared, a second call succeeds without doing anything.
    previousSessionId_ = 0;
    return true;
}

// Adds the video at the end of the list and returns its row id, which SetVideoStatus needs later.
std::optional<std::int64_t> Journal::AddVideo(const VideoRecord& video)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* insert =
        Write("INSERT INTO videos (session_id, position, video_id, title, status, time, comment_count) "
              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!insert)
        return std::nullopt;
    insert->Bind(1, sessionId_);
    // The position is used up even if the insert fails. Gaps do no harm, as positions only give
    // the order.
    insert->Bind(2, nextPosition_++);
    insert->Bind(3, video.videoId);
    insert->Bind(4, video.title);
    insert->Bind(5, video.status);
    insert->Bind(6, video.time);
    // An unknown count is stored as NULL and not as 0, and Restorable turns it back into no count.
    // Binding the NULL outright keeps a reused statement from carrying over an earlier video's
    // count.
    if (video.commentCount)
        insert->Bind(7, *video.commentCount);
    else
        insert->BindNull(7);
    if (!Finish(*insert))
        return std::nullopt;
    return database_.LastInsertId();
}

bool Journal::SetVideoStatus(std::int64_t rowId, const std::string& status)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* update = Write("UPDATE videos SET status = ? WHERE id = ?");
    if (!update)
        return false;
    update->Bind(1, status);
    update->Bind(2, rowId);
    return Finish(*update);
}

// A comment is stored once per video and key. The insert is tried first and gives way silently if
// the row exists; only then does an update bring the stored row into this session.
CommentStored Journal::AddComment(const CommentRecord& comment)
{
    std::lock_guard guard(mutex_);
    const std::string key = CommentKey(comment);
    SqliteStatement* insert = Write(
        "INSERT INTO comments (session_id, position, video_id, comment_key, cid, nickname, uid, region, sec_uid, "
        "text, time, create_time, region_outcome) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (video_id, comment_key) DO NOTHING");
    if (!insert)
        return CommentStored::Failed;
    // One position serves both the insert and the update, so a comment collected again moves to
    // the end just as a new one would.
    const std::int64_t position = nextPosition_++;
    insert->Bind(1, sessionId_);
    insert->Bind(2, position);
    insert->Bind(3, comment.videoId);
    insert->Bind(4, key);
    insert->Bind(5, comment.cid);
    insert->Bind(6, comment.nickname);
    insert->Bind(7, comment.uid);
    insert->Bind(8, comment.region);
    insert->Bind(9, comment.secUid);
    insert->Bind(10, comment.text);
    insert->Bind(11, comment.time);
    insert->Bind(12, comment.createTime);
    insert->Bind(13, comment.regionOutcome);
    if (!Finish(*insert))
        return CommentStored::Failed;
    // Changes gives 1 for an inserted row and 0 when the conflict clause skipped it, which is how
    // new and known comments are told apart.
    if (database_.Changes() == 1)
        return CommentStored::Added;
    // Collected again: the stored cells stay, but for a region that had failed, and the comment is
    // this session's, at the list's end.
    SqliteStatement* adopt = Write(
        "UPDATE comments SET session_id = ?1, position = ?2, "
        "region = CASE WHEN region_outcome = 'failed' AND ?5 IN ('found', 'none') THEN ?6 ELSE region END, "
        "region_outcome = CASE WHEN region_outcome = 'failed' AND ?5 IN ('found', 'none') THEN ?5 "
        "ELSE region_outcome END WHERE video_id = ?3 AND comment_key = ?4");
    if (!adopt)
        return CommentStored::Failed;
    adopt->Bind(1, sessionId_);
    adopt->Bind(2, position);
    adopt->Bind(3, comment.videoId);
    adopt->Bind(4, key);
    // A stored 'failed' with a new 'found' takes the new region and outcome; a stored 'found' with
    // a new 'failed' keeps both old ones. Both CASE expressions see the row as it was before the
    // update, so region and outcome change together or stay together.
    adopt->Bind(5, comment.regionOutcome);
    adopt->Bind(6, comment.region);
    return Finish(*adopt) ? CommentStored::AlreadyStored : CommentStored::Failed;
}

// Unlike AddComment, this overwrites the stored region whatever its outcome was. commentKey has to
// be the text CommentKey gives for the comment, as that is what the row was stored under.
bool Journal::UpdateRegion(const std::string& videoId, const std::string& commentKey, const std::string& region,
                           const std::string& regionOutcome)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* update =
        Write("UPDATE comments SET region = ?, region_outcome = ? WHERE video_id = ? AND comment_key = ?");
    if (!update)
        return false;
    update->Bind(1, region);
    update->Bind(2, regionOutcome);
    update->Bind(3, videoId);
    update->Bind(4, commentKey);
    return Finish(*update);
}

// Cleared rows stay in the table without a session, so they are no longer restored. The lock is
// taken in ClearList and not here.
bool Journal::ClearVideos()
{
    return ClearList("UPDATE videos SET session_id = NULL WHERE session_id = ?");
}

// A cleared comment still blocks a second row with its key: collected again, it is reported as
// AlreadyStored and rejoins the current session.
bool Journal::ClearComments()
{
    return ClearList("UPDATE comments SET session_id = NULL WHERE session_id = ?");
}

// The SQL must have exactly one parameter, the session, which limits the clearing to this
// session's rows.
bool Journal::ClearList(const std::string& sql)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* clear = Write(sql);
    if (!clear)
        return false;
    clear->Bind(1, sessionId_);
    return Finish(*clear);
}

// The new run has no end time, and this marks it as cut until EndRun sets one. The returned row id
// is what RecordPage and EndRun ask for.
std::optional<std::int64_t> Journal::BeginRun(const RunRecord& run, std::int64_t now)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* insert =
        Write("INSERT INTO runs (session_id, kind, target, settings, started_at, pages_done, next_cursor, batch_id) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert)
        return std::nullopt;
    insert->Bind(1, sessionId_);
    insert->Bind(2, run.kind);
    insert->Bind(3, run.target);
    insert->Bind(4, run.settings);
    insert->Bind(5, now);
    insert->Bind(6, static_cast<std::int64_t>(run.pagesDone));
    // An empty cursor is stored as "0", the cursor of a first page, so that a run cut before any
    // page can start from there.
    insert->Bind(7, run.nextCursor.empty() ? std::string("0") : run.nextCursor);
    // A batch id of 0 means that no batch was begun or continued. The run then gets NULL and
    // belongs to none.
    if (batchId_ != 0)
        insert->Bind(8, batchId_);
    else
        insert->BindNull(8);
    if (!Finish(*insert))
        return std::nullopt;
    return database_.LastInsertId();
}

// Notes how far a run has come. Called after the page's comments and before Commit, it becomes
// lasting together with them, so the stored cursor cannot run ahead of the stored comments.
bool Journal::RecordPage(std::int64_t runId, int pagesDone, const std::string& nextCursor)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* update = Write("UPDATE runs SET pages_done = ?, next_cursor = ? WHERE id = ?");
    if (!update)
        return false;
    update->Bind(1, static_cast<std::int64_t>(pagesDone));
    update->Bind(2, nextCursor);
    update->Bind(3, runId);
    return Finish(*update);
}

// Setting the end time takes the run out of the cut runs of Restorable and out of what
// AdoptRestorable moves.
bool Journal::EndRun(std::int64_t runId, const std::string& reason, std::int64_t now)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* update = Write("UPDATE runs SET ended_at = ?, end_reason = ? WHERE id = ?");
    if (!update)
        return false;
    update->Bind(1, now);
    update->Bind(2, reason);
    update->Bind(3, runId);
    return Finish(*update);
}

// Makes all writes since the last commit lasting at once. With nothing pending it succeeds without
// touching the database.
bool Journal::Commit()
{
    std::lock_guard guard(mutex_);
    if (failed_)
        return false;
    if (!inTransaction_)
        return true;
    // inTransaction_ is still set while COMMIT runs, so that on an error Fail knows there is a
    // transaction to roll back.
    if (!Run("COMMIT"))
        return false;
    inTransaction_ = false;
    return true;
}

// Gives the region only if it was read recently enough: at now 1000 with a maximum age of 300, a
// row read at 700 still counts and one read at 699 does not. A stored empty region is a hit and
// comes back as an empty text, while a miss gives no value.
std::optional<std::string> Journal::CachedRegion(const std::string& secUid, std::int64_t maxAgeSeconds,
                                                 std::int64_t now)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* select = Statement("SELECT region FROM regions WHERE sec_uid = ? AND read_at >= ?");
    if (!select)
        return std::nullopt;
    select->Bind(1, secUid);
    select->Bind(2, now - maxAgeSeconds);
    std::optional<std::string> region;
    if (select->Step())
        region = select->Text(0);
    else if (select->Error().Failed())
        Fail(select->Error());
    if (!failed_)
        select->Reset();
    return region;
}

// Keeps one row per sec_uid; storing again replaces the region and starts its age anew.
bool Journal::StoreRegion(const std::string& secUid, const std::string& region, std::int64_t now)
{
    std::lock_guard guard(mutex_);
    SqliteStatement* upsert = Write("INSERT INTO regions (sec_uid, region, read_at) VALUES (?1, ?2, ?3) "
                                    "ON CONFLICT (sec_uid) DO UPDATE SET region = ?2, read_at = ?3");
    if (!upsert)
        return false;
    upsert->Bind(1, secUid);
    upsert->Bind(2, region);
    upsert->Bind(3, now);
    return Finish(*upsert);
}

// Marks the session as finished, so that the next start offers nothing to restore. The mark shares
// the transaction with any pending writes: if the commit fails, both are gone and the session
// still counts as cut.
bool Journal::CloseCleanly()
{
    std::lock_guard guard(mutex_);
    SqliteStatement* update = Write("UPDATE sessions SET ended_cleanly = 1 WHERE id = ?");
    if (!update)
        return false;
    update->Bind(1, sessionId_);
    // Write has made sure that a transaction is open, so COMMIT has one to end even if nothing
    // else was pending.
    if (!Finish(*update) || !Run("COMMIT"))
        return false;
    inTransaction_ = false;
    return true;
}

// Hands the problem text out once and an empty text from then on. As Fail keeps only the first
// failure, a journal has at most one problem to tell.
std::string Journal::TakeProblem()
{
    std::lock_guard guard(mutex_);
    if (problem_.empty() || problemTaken_)
        return {};
    problemTaken_ = true;
    return problem_;
}

// Once false, this stays false for the life of the journal, because nothing clears failed_.
bool Journal::Working()
{
    std::lock_guard guard(mutex_);
    return !failed_;
}

}  // namespace korvex::journal
