#include "app/journal/JournalSchema.h"

#include "app/journal/Journal.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace korvex::journal {

namespace {

// Rows belong to the session whose lists showed them last; a cleared list hands its rows to no
// session. `position` keeps the order the lists showed.
constexpr const char* kSchema = R"sql(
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

// Entry i takes a file from version i + 1 to i + 2.
constexpr const char* kUpgrades[] = {
    // The comment count a video's search answer showed; NULL when unknown (an imported id).
    "ALTER TABLE videos ADD COLUMN comment_count INTEGER;",
    // How each comment's region lookup ended, so that failed ones can be looked up again.
    "ALTER TABLE comments ADD COLUMN region_outcome TEXT NOT NULL DEFAULT '';",
    // What a run without a window was asked, and which of the runs were its own, so that a cut one
    // can be carried on as it was asked. Lists are kept one item a line, each line ended.
    R"sql(
CREATE TABLE batches (
  id INTEGER PRIMARY KEY,
  session_id INTEGER,
  inputs TEXT NOT NULL,
  searches INTEGER NOT NULL,
  place_mode INTEGER NOT NULL,
  video_pages INTEGER NOT NULL,
  comment_pages INTEGER NOT NULL,
  output TEXT NOT NULL,
  video_ids_output TEXT NOT NULL,
  filter_keywords TEXT NOT NULL,
  filter_by TEXT NOT NULL,
  browser TEXT NOT NULL,
  show_browser INTEGER NOT NULL
);
ALTER TABLE runs ADD COLUMN batch_id INTEGER;
)sql",
};

static_assert(Journal::kSchemaVersion == 1 + static_cast<int>(std::size(kUpgrades)));

}  // namespace

SchemaState PrepareSchema(SqliteDatabase& database, int version, int& found, SqliteError& error)
{
    std::optional<SqliteStatement> read = database.Prepare("PRAGMA user_version", error);
    if (!read)
        return SchemaState::Failed;
    if (!read->Step()) {
        error = read->Error().Failed() ? read->Error() : SqliteError{SQLITE_CORRUPT, "no schema version"};
        return SchemaState::Failed;
    }
    found = static_cast<int>(read->Integer(0));
    read.reset();
    if (found > version)
        return SchemaState::Newer;
    if (found == version)
        return SchemaState::Ready;
    // Version 0 is a file this program has not written yet: the first schema, then every upgrade.
    // One transaction either way, so that a crash leaves the file as it was or fully upgraded.
    std::string change = "BEGIN IMMEDIATE;";
    if (found == 0)
        change += kSchema;
    for (int from = std::max(found, 1); from < version; ++from)
        change += kUpgrades[from - 1];
    change += "PRAGMA user_version = " + std::to_string(version) + ";COMMIT;";
    error = database.Execute(change);
    if (error.Failed()) {
        database.Execute("ROLLBACK");
        return SchemaState::Failed;
    }
    return SchemaState::Ready;
}

}  // namespace korvex::journal
