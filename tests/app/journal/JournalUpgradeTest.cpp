// A journal written by the program before this one opens: its rows stay, and it gains what this
// program keeps besides (the comment count a video showed).
#include "JournalFixture.h"

#include <sqlite3.h>

namespace korvex::journal::test {
namespace {

// The first schema, as the first program wrote it.
constexpr const char* kVersionOneSchema = R"sql(
CREATE TABLE sessions (
  id INTEGER PRIMARY KEY,
  started_at INTEGER NOT NULL,
  ended_cleanly INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE videos (
  id INTEGER PRIMARY KEY,
  session_id INTEGER,
  position INTEGER NOT NULL,
  video_id TEXT NOT NULL,
  title TEXT NOT NULL,
  status TEXT NOT NULL,
  time TEXT NOT NULL
);
CREATE INDEX videos_by_session ON videos (session_id, position);
CREATE TABLE comments (
  id INTEGER PRIMARY KEY,
  session_id INTEGER,
  position INTEGER NOT NULL,
  video_id TEXT NOT NULL,
  comment_key TEXT NOT NULL,
  cid TEXT NOT NULL,
  nickname TEXT NOT NULL,
  uid TEXT NOT NULL,
  region TEXT NOT NULL,
  sec_uid TEXT NOT NULL,
  text TEXT NOT NULL,
  time TEXT NOT NULL,
  create_time INTEGER NOT NULL,
  UNIQUE (video_id, comment_key)
);
CREATE INDEX comments_by_session ON comments (session_id, position);
CREATE TABLE runs (
  id INTEGER PRIMARY KEY,
  session_id INTEGER,
  kind TEXT NOT NULL,
  target TEXT NOT NULL,
  settings TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  pages_done INTEGER NOT NULL DEFAULT 0,
  next_cursor TEXT NOT NULL DEFAULT '0',
  ended_at INTEGER,
  end_reason TEXT
);
CREATE TABLE regions (
  sec_uid TEXT PRIMARY KEY,
  region TEXT NOT NULL,
  read_at INTEGER NOT NULL
);
)sql";

int Integer(sqlite3* database, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_type(statement, 0) == SQLITE_NULL ? -2 : sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

TEST_F(JournalTest, AFileOfTheFirstSchemaOpensKeepsItsRowsAndGainsTheCommentCount)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &database), SQLITE_OK);
    const std::string setup = std::string(kVersionOneSchema) +
                              "INSERT INTO sessions (id, started_at, ended_cleanly) VALUES (1, 900, 0);"
                              "INSERT INTO videos (session_id, position, video_id, title, status, time) "
                              "VALUES (1, 1, '7001', '旧标题', '采集完成', '2026-12-14 08:00:00');"
                              "PRAGMA user_version = 1;";
    ASSERT_EQ(sqlite3_exec(database, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);

    std::unique_ptr<Journal> journal = OpenJournal();
    ASSERT_TRUE(journal);
    const RestorableSession restorable = journal->Restorable();
    ASSERT_EQ(restorable.videos.size(), 1u);
    EXPECT_EQ(restorable.videos[0].title, "旧标题");
    EXPECT_EQ(restorable.videos[0].commentCount, std::nullopt);
    ASSERT_TRUE(journal->AddVideo({"7002", "新标题", "采集完成", "", 2416}));
    ASSERT_TRUE(journal->AddVideo({"7003", "导入", "导入完成", "", std::nullopt}));
    ASSERT_TRUE(journal->Commit());
    journal.reset();

    ASSERT_EQ(sqlite3_open(File().c_str(), &database), SQLITE_OK);
    EXPECT_EQ(Integer(database, "PRAGMA user_version"), Journal::kSchemaVersion);
    EXPECT_EQ(Integer(database, "SELECT count(*) FROM videos"), 3);
    EXPECT_EQ(Integer(database, "SELECT comment_count FROM videos WHERE video_id = '7001'"), -2);
    EXPECT_EQ(Integer(database, "SELECT comment_count FROM videos WHERE video_id = '7002'"), 2416);
    sqlite3_close(database);
}

// The count comes back with a restored list.
TEST_F(JournalTest, TheCommentCountAVideoShowedIsRestoredWithIt)
{
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        if (!journal || !journal->AddVideo({"7401", "标题", "采集完成", "", 619}) || !journal->Commit())
            return nullptr;
        return journal;
    }));
    const RestorableSession restorable = OpenJournal()->Restorable();
    ASSERT_EQ(restorable.videos.size(), 1u);
    EXPECT_EQ(restorable.videos[0].commentCount, 619);
}

}  // namespace
}  // namespace korvex::journal::test
