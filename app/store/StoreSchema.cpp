#include "app/store/StoreSchema.h"

#include "app/store/Store.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace korvex::store {

namespace {

// Held while the schema is checked and changed; the number only has to be this program's own.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7351245866519402)";

// The first schema. A video is waiting, taken by a run (lease_run) until lease_until, done, or
// failed with its cause; pages_done and next_cursor are where the next run carries it on. A comment
// is kept once per video by its key. `position` keeps the order videos were queued and comments read.
constexpr const char* kSchema[] = {
    R"sql(CREATE TABLE videos (
  video_id text PRIMARY KEY,
  position bigserial NOT NULL,
  comment_pages integer NOT NULL,
  shown_comments bigint,
  state text NOT NULL DEFAULT 'waiting' CHECK (state IN ('waiting', 'taken', 'done', 'failed')),
  lease_run bigint,
  lease_until timestamptz,
  pages_done integer NOT NULL DEFAULT 0,
  next_cursor text NOT NULL DEFAULT '0',
  cause text NOT NULL DEFAULT '',
  queued_at timestamptz NOT NULL DEFAULT now(),
  ended_at timestamptz
))sql",
    "CREATE INDEX videos_open ON videos (position) WHERE state IN ('waiting', 'taken')",
    R"sql(CREATE TABLE runs (
  id bigserial PRIMARY KEY,
  video_id text NOT NULL REFERENCES videos (video_id),
  worker text NOT NULL,
  started_at timestamptz NOT NULL DEFAULT now(),
  first_page integer NOT NULL,
  pages_done integer NOT NULL,
  next_cursor text NOT NULL,
  ended_at timestamptz,
  end_reason text
))sql",
    R"sql(CREATE TABLE comments (
  id bigserial PRIMARY KEY,
  video_id text NOT NULL REFERENCES videos (video_id),
  comment_key text NOT NULL,
  cid text NOT NULL,
  nickname text NOT NULL,
  uid text NOT NULL,
  region text NOT NULL,
  sec_uid text NOT NULL,
  text text NOT NULL,
  time text NOT NULL,
  create_time bigint NOT NULL,
  region_outcome text NOT NULL,
  run_id bigint NOT NULL,
  UNIQUE (video_id, comment_key)
))sql",
    R"sql(CREATE TABLE regions (
  sec_uid text PRIMARY KEY,
  region text NOT NULL,
  read_at timestamptz NOT NULL
))sql",
};

// Entry i takes a store from version i + 1 to i + 2, each a list of statements.
const std::vector<std::vector<const char*>> kUpgrades = {};

std::string Failed(PgConnection& connection)
{
    const std::string problem = "存储库的表无法建立或升级：" + connection.LastError();
    connection.Run("ROLLBACK");
    return problem;
}

}  // namespace

std::string PrepareStoreSchema(PgConnection& connection, int version)
{
    if (!connection.RunAll({"BEGIN", kSchemaLock,
                            "CREATE TABLE IF NOT EXISTS store_version (only_row boolean PRIMARY KEY DEFAULT true "
                            "CHECK (only_row), version integer NOT NULL)"}))
        return Failed(connection);
    const PgResult read = connection.Run("SELECT version FROM store_version");
    if (!read.Ok())
        return Failed(connection);
    const long long found = read.Rows() > 0 ? read.Integer(0, 0) : 0;
    if (found > version) {
        connection.Run("ROLLBACK");
        platform::LogInfo("store", "the store's schema is version " + std::to_string(found) + ", newer than " +
                                        std::to_string(version) + ": refused");
        return "存储库的版本（" + std::to_string(found) + "）比本程序能读写的（" + std::to_string(version) +
               "）新，请升级程序；存储库未做任何改动";
    }
    if (found == version)
        return connection.Run("COMMIT").Ok() ? std::string() : Failed(connection);
    if (found == 0)
        for (const char* statement : kSchema)
            if (!connection.Run(statement).Ok())
                return Failed(connection);
    for (long long from = std::max(found, 1LL); from < version && from - 1 < std::ssize(kUpgrades); ++from)
        for (const char* statement : kUpgrades[static_cast<std::size_t>(from - 1)])
            if (!connection.Run(statement).Ok())
                return Failed(connection);
    const std::string text = std::to_string(version);
    if (!connection.Run("INSERT INTO store_version (version) VALUES ($1::integer) "
                        "ON CONFLICT (only_row) DO UPDATE SET version = EXCLUDED.version",
                        {text})
             .Ok() ||
        !connection.Run("COMMIT").Ok())
        return Failed(connection);
    platform::LogInfo("store", "schema " + (found == 0 ? "created" : "upgraded from " + std::to_string(found)) +
                                   " at version " + text);
    return {};
}

}  // namespace korvex::store
