// A journal written by the first program opens: its rows stay, and it gains what this program keeps
// besides (the comment count a video showed, how each region lookup ended, the batch a run was of).
#include "app/journal/Sqlite.h"
#include "JournalFixture.h"

namespace korvex::journal::test {
namespace {

// The first schema, as the first program wrote it, with a row in every table.
constexpr const char* kVersionOneFile = R"sql(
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
INSERT INTO videos (session_id, position, video_id, title, status, time)
  VALUES (1, 1, '7001', '旧标题', '采集中...', '2026-12-14 08:00:00');
INSERT INTO comments (session_id, position, video_id, comment_key, cid, nickname, uid, region, sec_uid, text, time,
  create_time) VALUES (1, 2, '7001', 'id:1', '1', '昵称', 'uid-a', 'IP属地：广东', 'MS4wa', '旧的评论',
  '2026-12-14 08:09:30', 1765699770);
INSERT INTO runs (session_id, kind, target, settings, started_at, pages_done, next_cursor)
  VALUES (1, 'comments', '7001', 'pages=3', 900, 1, '20');
INSERT INTO regions (sec_uid, region, read_at) VALUES ('MS4wa', 'IP属地：广东', 950);
PRAGMA user_version = 1;
)sql";

// The rows of `sql`, each as the texts of its first `columns` columns ("NULL" for none).
std::vector<std::vector<std::string>> Rows(const std::filesystem::path& file, const char* sql, int columns = 1)
{
    SqliteError error;
    std::optional<SqliteDatabase> database = SqliteDatabase::Open(file, false, error);
    std::vector<std::vector<std::string>> rows;
    std::optional<SqliteStatement> statement = database ? database->Prepare(sql, error) : std::nullopt;
    if (!statement) {
        ADD_FAILURE() << sql << ": " << error.message;
        return rows;
    }
    while (statement->Step()) {
        std::vector<std::string> row;
        for (int column = 0; column < columns; ++column)
            row.push_back(statement->IsNull(column) ? "NULL" : statement->Text(column));
        rows.push_back(std::move(row));
    }
    return rows;
}

using Table = std::vector<std::vector<std::string>>;

TEST_F(JournalTest, AFileOfTheFirstSchemaOpensKeepsItsRowsAndGainsWhatThisProgramKeeps)
{
    {
        SqliteError error;
        std::optional<SqliteDatabase> database = SqliteDatabase::Open(File(), true, error);
        ASSERT_TRUE(database) << error.message;
        ASSERT_FALSE(database->Execute(kVersionOneFile).Failed());
    }

    std::unique_ptr<Journal> journal = OpenJournal();
    ASSERT_TRUE(journal);
    const RestorableSession restorable = journal->Restorable();
    ASSERT_EQ(restorable.videos.size(), 1u);
    EXPECT_EQ(restorable.videos[0].title, "旧标题");
    EXPECT_EQ(restorable.videos[0].commentCount, std::nullopt);
    ASSERT_EQ(restorable.comments.size(), 1u);
    EXPECT_EQ(restorable.comments[0].text, "旧的评论");
    EXPECT_EQ(restorable.comments[0].region, "IP属地：广东");
    EXPECT_EQ(restorable.comments[0].regionOutcome, "");
    ASSERT_EQ(restorable.cutRuns.size(), 1u);
    EXPECT_EQ(restorable.cutRuns[0].nextCursor, "20");
    EXPECT_FALSE(restorable.batch);
    EXPECT_EQ(journal->CachedRegion("MS4wa", 3600, 1000), "IP属地：广东");

    ASSERT_TRUE(journal->AddVideo({"7002", "新标题", "采集完成", "", 2416}));
    ASSERT_TRUE(journal->AddVideo({"7003", "导入", "导入完成", "", std::nullopt}));
    ASSERT_TRUE(journal->BeginBatch({}));
    EXPECT_TRUE(journal->BeginRun({0, "comments", "7002", "pages=1", 0, {}, false, {}}, 200));
    ASSERT_TRUE(journal->Commit());
    journal.reset();

    EXPECT_EQ(Rows(File(), "PRAGMA user_version"), (Table{{std::to_string(Journal::kSchemaVersion)}}));
    EXPECT_EQ(Rows(File(), "SELECT video_id, comment_count FROM videos ORDER BY id", 2),
              (Table{{"7001", "NULL"}, {"7002", "2416"}, {"7003", "NULL"}}));
    EXPECT_EQ(Rows(File(), "SELECT region_outcome FROM comments"), (Table{{""}}));
    EXPECT_EQ(Rows(File(), "SELECT target, batch_id IS NULL FROM runs ORDER BY id", 2),
              (Table{{"7001", "1"}, {"7002", "0"}}))
        << "an old run belongs to no batch";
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
