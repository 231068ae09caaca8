// How each comment's region lookup ended is kept, also in files written before it was, and a
// region whose lookup failed is the only one a later reading replaces.
#include "app/journal/CommentKey.h"
#include "JournalFixture.h"

#include <sqlite3.h>

namespace korvex::journal::test {
namespace {

// The schema of the first journal files, as that program wrote them.
constexpr const char* kVersionOneSchema = R"sql(
CREATE TABLE sessions (id INTEGER PRIMARY KEY, started_at INTEGER NOT NULL, ended_cleanly INTEGER NOT NULL DEFAULT 0);
CREATE TABLE videos (id INTEGER PRIMARY KEY, session_id INTEGER, position INTEGER NOT NULL, video_id TEXT NOT NULL,
  title TEXT NOT NULL, status TEXT NOT NULL, time TEXT NOT NULL);
CREATE INDEX videos_by_session ON videos (session_id, position);
CREATE TABLE comments (id INTEGER PRIMARY KEY, session_id INTEGER, position INTEGER NOT NULL, video_id TEXT NOT NULL,
  comment_key TEXT NOT NULL, cid TEXT NOT NULL, nickname TEXT NOT NULL, uid TEXT NOT NULL, region TEXT NOT NULL,
  sec_uid TEXT NOT NULL, text TEXT NOT NULL, time TEXT NOT NULL, create_time INTEGER NOT NULL,
  UNIQUE (video_id, comment_key));
CREATE INDEX comments_by_session ON comments (session_id, position);
CREATE TABLE runs (id INTEGER PRIMARY KEY, session_id INTEGER, kind TEXT NOT NULL, target TEXT NOT NULL,
  settings TEXT NOT NULL, started_at INTEGER NOT NULL, pages_done INTEGER NOT NULL DEFAULT 0,
  next_cursor TEXT NOT NULL DEFAULT '0', ended_at INTEGER, end_reason TEXT);
CREATE TABLE regions (sec_uid TEXT PRIMARY KEY, region TEXT NOT NULL, read_at INTEGER NOT NULL);
INSERT INTO sessions (id, started_at, ended_cleanly) VALUES (1, 900, 0);
INSERT INTO comments (session_id, position, video_id, comment_key, cid, nickname, uid, region, sec_uid, text, time,
  create_time) VALUES (1, 1, '7301', 'id:1', '1', '昵称', 'uid-a', 'IP属地：广东', 'MS4wa', 'a', '2026-12-14 08:09:30',
  1765699770);
INSERT INTO regions (sec_uid, region, read_at) VALUES ('MS4wa', 'IP属地：广东', 950);
PRAGMA user_version = 1;
)sql";

std::string Scalar(const std::filesystem::path& file, const char* sql)
{
    sqlite3* database = nullptr;
    std::string value = "(none)";
    if (sqlite3_open(file.c_str(), &database) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return value;
}

TEST_F(JournalTest, AFileOfTheFirstSchemaOpensKeepsItsRowsAndGainsTheRegionOutcome)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, kVersionOneSchema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);

    std::unique_ptr<Journal> journal = OpenJournal();
    ASSERT_TRUE(journal);
    const RestorableSession restorable = journal->Restorable();
    ASSERT_EQ(restorable.comments.size(), 1u);
    EXPECT_EQ(restorable.comments[0].region, "IP属地：广东");
    EXPECT_EQ(restorable.comments[0].regionOutcome, "");
    EXPECT_EQ(journal->CachedRegion("MS4wa", 3600, 1000), "IP属地：广东");
    journal.reset();
    EXPECT_EQ(Scalar(File(), "PRAGMA user_version"), std::to_string(Journal::kSchemaVersion));
    EXPECT_EQ(Scalar(File(), "SELECT region_outcome FROM comments WHERE comment_key = 'id:1'"), "");
}

// Collected again, a comment keeps its stored cells, but a region whose lookup had failed takes a
// reading that did not fail; a region looked up again on its own is recorded too.
TEST_F(JournalTest, OnlyARegionWhoseLookupFailedIsReplacedByALaterReading)
{
    std::unique_ptr<Journal> journal = OpenJournal();
    const auto with = [](const char* cid, const char* region, const char* outcome) {
        CommentRecord comment = Comment("7301", cid, cid);
        comment.region = region;
        comment.regionOutcome = outcome;
        return comment;
    };
    const struct {
        const char* name;
        CommentRecord first;
        CommentRecord again;
        const char* region;
        const char* outcome;
    } cases[] = {
        {"failed, then found", with("1", "", "failed"), with("1", "IP属地：浙江", "found"), "IP属地：浙江", "found"},
        {"failed, then none shown", with("2", "", "failed"), with("2", "", "none"), "", "none"},
        {"failed twice", with("3", "", "failed"), with("3", "", "failed"), "", "failed"},
        {"found, then failed", with("4", "IP属地：北京", "found"), with("4", "", "failed"), "IP属地：北京", "found"},
        {"found, then another", with("5", "IP属地：北京", "found"), with("5", "IP属地：上海", "found"), "IP属地：北京",
         "found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(journal->AddComment(c.first), CommentStored::Added);
        EXPECT_EQ(journal->AddComment(c.again), CommentStored::AlreadyStored);
    }
    CommentRecord failed = with("6", "", "failed");
    ASSERT_EQ(journal->AddComment(failed), CommentStored::Added);
    ASSERT_TRUE(journal->UpdateRegion("7301", CommentKey(failed), "IP属地：云南", "found"));
    ASSERT_TRUE(journal->Commit());
    journal.reset();

    const RestorableSession restorable = OpenJournal()->Restorable();
    ASSERT_EQ(restorable.comments.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(restorable.comments[i].region, cases[i].region);
        EXPECT_EQ(restorable.comments[i].regionOutcome, cases[i].outcome);
    }
    EXPECT_EQ(restorable.comments.back().region, "IP属地：云南");
    EXPECT_EQ(restorable.comments.back().regionOutcome, "found");
}

}  // namespace
}  // namespace korvex::journal::test
