#include "app/store/Store.h"

#include "app/journal/CommentKey.h"
#include "app/store/StoreSchema.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Log.h"

namespace korvex::store {

namespace {

const char* kLog = "store";

std::string Number(long long value)
{
    return std::to_string(value);
}

}  // namespace

StoreOpening Store::Open(const std::string& connection)
{
    StoreOpening opening;
    if (connection.empty()) {
        opening.problem = "没有给出存储库：请用 --store、环境变量 KORVEX_STORE 或配置项 Store 指定 PostgreSQL 连接串";
        return opening;
    }
    std::optional<PgConnection> connected = PgConnection::Connect(connection, opening.problem);
    if (!connected)
        return opening;
    if (std::string problem = PrepareStoreSchema(*connected, kSchemaVersion); !problem.empty()) {
        opening.problem = problem + "：" + Described(connection);
        return opening;
    }
    // Only what would be lost for good waits for the disk (Begin): the queued videos and the pages
    // of comments. A crash of the server that loses anything else costs little: a region cache
    // entry costs a page load, a lease renewal a renewal, a video's take or end one more take (the
    // video then carries on from its last stored page, or ends at once when it has none left).
    if (!connected->Run("SET synchronous_commit TO off").Ok()) {
        opening.problem = "存储库无法使用：" + connected->LastError() + "：" + Described(connection);
        return opening;
    }
    opening.store.reset(new Store(std::move(*connected)));
    return opening;
}

bool Store::Begin()
{
    return connection_.RunAll({"BEGIN", "SET LOCAL synchronous_commit TO on"});
}

bool Store::Rollback()
{
    connection_.Run("ROLLBACK");
    return false;
}

std::optional<long long> Store::Enqueue(const std::vector<QueuedVideo>& videos)
{
    if (!Begin())
        return std::nullopt;
    long long added = 0;
    for (const QueuedVideo& video : videos) {
        const PgResult result = connection_.Run(
            "INSERT INTO videos (video_id, comment_pages, shown_comments) VALUES ($1, $2::integer, $3::bigint) "
            "ON CONFLICT (video_id) DO NOTHING RETURNING 1",
            {video.videoId, Number(video.commentPages),
             video.shownComments ? std::optional(Number(*video.shownComments)) : std::nullopt});
        if (!result.Ok()) {
            Rollback();
            return std::nullopt;
        }
        added += result.Rows();
    }
    if (!connection_.Run("COMMIT").Ok())
        return std::nullopt;
    platform::LogInfo(kLog, "queued " + Number(added) + " of " + Number(static_cast<long long>(videos.size())) +
                                " videos (the others were queued before)");
    return added;
}

std::optional<TakenVideo> Store::Take(const std::string& worker, int leaseSeconds, bool& failed)
{
    failed = true;
    if (!connection_.Run("BEGIN").Ok())
        return std::nullopt;
    // Rows another worker is taking right now are skipped, not waited for.
    const PgResult next = connection_.Run(
        "SELECT video_id, comment_pages, pages_done, next_cursor, shown_comments, lease_run FROM videos "
        "WHERE state = 'waiting' OR (state = 'taken' AND lease_until < now()) "
        "ORDER BY position LIMIT 1 FOR UPDATE SKIP LOCKED");
    if (!next.Ok())
        {
            Rollback();
            return std::nullopt;
        }
    if (next.Rows() == 0) {
        failed = !connection_.Run("COMMIT").Ok();
        return std::nullopt;
    }
    TakenVideo video;
    video.videoId = next.Text(0, 0);
    video.commentPages = next.Integer(0, 1);
    video.pagesDone = next.Integer(0, 2);
    video.nextCursor = next.Text(0, 3);
    if (!next.Null(0, 4))
        video.shownComments = next.Integer(0, 4);
    if (!next.Null(0, 5) &&
        !connection_.Run("UPDATE runs SET ended_at = now(), end_reason = 'lease ran out' "
                         "WHERE id = $1::bigint AND ended_at IS NULL",
                         {next.Text(0, 5)})
             .Ok())
        {
            Rollback();
            return std::nullopt;
        }
    const PgResult run = connection_.Run(
        "INSERT INTO runs (video_id, worker, first_page, pages_done, next_cursor) "
        "VALUES ($1, $2, $3::integer, $4::integer, $5) RETURNING id",
        {video.videoId, worker, Number(video.pagesDone + 1), Number(video.pagesDone), video.nextCursor});
    if (!run.Ok() || run.Rows() != 1)
        {
            Rollback();
            return std::nullopt;
        }
    video.runId = run.Integer(0, 0);
    if (!connection_.Run("UPDATE videos SET state = 'taken', lease_run = $2::bigint, "
                         "lease_until = now() + make_interval(secs => $3::integer) WHERE video_id = $1",
                         {video.videoId, Number(video.runId), Number(leaseSeconds)})
             .Ok() ||
        !connection_.Run("COMMIT").Ok())
        {
            Rollback();
            return std::nullopt;
        }
    failed = false;
    return video;
}

LeaseRenewal Store::Renew(const TakenVideo& video, int leaseSeconds)
{
    const PgResult renewed = connection_.Run(
        "UPDATE videos SET lease_until = now() + make_interval(secs => $3::integer) "
        "WHERE video_id = $1 AND lease_run = $2::bigint AND state = 'taken' RETURNING 1",
        {video.videoId, Number(video.runId), Number(leaseSeconds)});
    if (!renewed.Ok())
        return LeaseRenewal::Failed;
    return renewed.Rows() == 1 ? LeaseRenewal::Renewed : LeaseRenewal::Lost;
}

bool Store::RecordPage(const TakenVideo& video, const std::vector<journal::CommentRecord>& comments,
                       long long pagesDone, const std::string& nextCursor, int leaseSeconds, bool& leaseLost,
                       long long& added)
{
    leaseLost = false;
    added = 0;
    if (!Begin())
        return false;
    // Locks the video's row first: a run whose lease another has taken over writes nothing.
    const PgResult held = connection_.Run(
        "UPDATE videos SET pages_done = $3::integer, next_cursor = $4, "
        "lease_until = now() + make_interval(secs => $5::integer) "
        "WHERE video_id = $1 AND lease_run = $2::bigint AND state = 'taken' RETURNING 1",
        {video.videoId, Number(video.runId), Number(pagesDone), nextCursor, Number(leaseSeconds)});
    if (!held.Ok())
        return Rollback();
    if (held.Rows() == 0) {
        leaseLost = true;
        platform::LogWarning(kLog, "video " + video.videoId + ": run " + Number(video.runId) +
                                       " no longer holds the lease; its page is not written");
        return Rollback();
    }
    for (const journal::CommentRecord& comment : comments) {
        const PgResult stored = connection_.Run(
            "INSERT INTO comments (video_id, comment_key, cid, nickname, uid, region, sec_uid, text, time, "
            "create_time, region_outcome, run_id) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10::bigint, $11, $12::bigint) "
            "ON CONFLICT (video_id, comment_key) DO UPDATE SET region = EXCLUDED.region, "
            "region_outcome = EXCLUDED.region_outcome "
            "WHERE comments.region_outcome = 'failed' AND EXCLUDED.region_outcome <> 'failed' "
            "RETURNING (xmax = 0)",
            {video.videoId, journal::CommentKey(comment), comment.cid, comment.nickname, comment.uid, comment.region,
             comment.secUid, comment.text, comment.time, Number(comment.createTime), comment.regionOutcome,
             Number(video.runId)});
        if (!stored.Ok())
            return Rollback();
        added += stored.Rows() == 1 && stored.Text(0, 0) == "t" ? 1 : 0;
    }
    return connection_.Run("UPDATE runs SET pages_done = $2::integer, next_cursor = $3 WHERE id = $1::bigint",
                           {Number(video.runId), Number(pagesDone), nextCursor})
               .Ok() &&
           connection_.Run("COMMIT").Ok();
}

bool Store::Finish(const TakenVideo& video, VideoEnd end, const std::string& cause)
{
    const std::string state = end == VideoEnd::Done ? "done" : "failed";
    if (!connection_.Run("BEGIN").Ok())
        return false;
    const PgResult ended = connection_.Run(
        "UPDATE videos SET state = $3, cause = $4, lease_run = NULL, lease_until = NULL, ended_at = now() "
        "WHERE video_id = $1 AND lease_run = $2::bigint RETURNING 1",
        {video.videoId, Number(video.runId), state, cause});
    if (!ended.Ok() || ended.Rows() == 0)
        return Rollback();
    return connection_.Run("UPDATE runs SET ended_at = now(), end_reason = $2 WHERE id = $1::bigint",
                           {Number(video.runId), end == VideoEnd::Done ? state : "failed: " + cause})
               .Ok() &&
           connection_.Run("COMMIT").Ok();
}

bool Store::Release(const TakenVideo& video, const std::string& reason)
{
    if (!connection_.Run("BEGIN").Ok())
        return false;
    const PgResult released = connection_.Run(
        "UPDATE videos SET state = 'waiting', lease_run = NULL, lease_until = NULL "
        "WHERE video_id = $1 AND lease_run = $2::bigint RETURNING 1",
        {video.videoId, Number(video.runId)});
    if (!released.Ok() || released.Rows() == 0)
        return Rollback();
    return connection_.Run("UPDATE runs SET ended_at = now(), end_reason = $2 WHERE id = $1::bigint",
                           {Number(video.runId), reason})
               .Ok() &&
           connection_.Run("COMMIT").Ok();
}

std::optional<std::vector<std::string>> Store::CommentKeys(const std::string& videoId)
{
    const PgResult keys = connection_.Run("SELECT comment_key FROM comments WHERE video_id = $1", {videoId});
    if (!keys.Ok())
        return std::nullopt;
    std::vector<std::string> found;
    for (int row = 0; row < keys.Rows(); ++row)
        found.push_back(keys.Text(row, 0));
    return found;
}

long long Store::Waiting()
{
    return connection_.Run("SELECT count(*) FROM videos WHERE state = 'waiting'").Integer(0, 0);
}

long long Store::Taken()
{
    return connection_.Run("SELECT count(*) FROM videos WHERE state = 'taken'").Integer(0, 0);
}

QueueCounts Store::Counts(bool& failed)
{
    QueueCounts counts;
    const PgResult states = connection_.Run(
        "SELECT state, count(*), count(*) FILTER (WHERE lease_until < now()) FROM videos GROUP BY state");
    const PgResult totals = connection_.Run("SELECT (SELECT count(*) FROM comments), (SELECT count(*) FROM regions)");
    const PgResult failures = connection_.Run(
        "SELECT video_id, cause FROM videos WHERE state = 'failed' ORDER BY position LIMIT 20");
    failed = !states.Ok() || !totals.Ok() || !failures.Ok();
    for (int row = 0; row < states.Rows(); ++row) {
        const std::string state = states.Text(row, 0);
        const long long count = states.Integer(row, 1);
        (state == "waiting" ? counts.waiting
         : state == "taken" ? counts.taken
         : state == "done"  ? counts.done
                            : counts.failed) = count;
        if (state == "taken")
            counts.expired = states.Integer(row, 2);
    }
    counts.comments = totals.Integer(0, 0);
    counts.regions = totals.Integer(0, 1);
    for (int row = 0; row < failures.Rows(); ++row)
        counts.failures.emplace_back(failures.Text(row, 0), failures.Text(row, 1));
    return counts;
}

std::optional<std::vector<StoredComment>> Store::CommentsAfter(std::int64_t position, std::int64_t id, int limit)
{
    const PgResult rows = connection_.Run(
        "SELECT v.position, c.id, c.video_id, c.cid, c.nickname, c.uid, c.region, c.sec_uid, c.text, c.time, "
        "c.create_time, c.region_outcome FROM comments c JOIN videos v ON v.video_id = c.video_id "
        "WHERE (v.position, c.id) > ($1::bigint, $2::bigint) ORDER BY v.position, c.id LIMIT $3::integer",
        {Number(position), Number(id), Number(limit)});
    if (!rows.Ok())
        return std::nullopt;
    std::vector<StoredComment> comments(static_cast<std::size_t>(rows.Rows()));
    for (int row = 0; row < rows.Rows(); ++row) {
        StoredComment& stored = comments[static_cast<std::size_t>(row)];
        stored.position = rows.Integer(row, 0);
        stored.id = rows.Integer(row, 1);
        journal::CommentRecord& comment = stored.comment;
        comment.videoId = rows.Text(row, 2);
        comment.cid = rows.Text(row, 3);
        comment.nickname = rows.Text(row, 4);
        comment.uid = rows.Text(row, 5);
        comment.region = rows.Text(row, 6);
        comment.secUid = rows.Text(row, 7);
        comment.text = rows.Text(row, 8);
        comment.time = rows.Text(row, 9);
        comment.createTime = rows.Integer(row, 10);
        comment.regionOutcome = rows.Text(row, 11);
    }
    return comments;
}

std::optional<std::string> Store::CachedRegion(const std::string& secUid, std::int64_t maxAgeSeconds)
{
    const PgResult found = connection_.Run(
        "SELECT region FROM regions WHERE sec_uid = $1 AND read_at >= now() - make_interval(secs => $2::bigint)",
        {secUid, Number(maxAgeSeconds)});
    if (!found.Ok() || found.Rows() == 0)
        return std::nullopt;
    return found.Text(0, 0);
}

bool Store::StoreRegion(const std::string& secUid, const std::string& region)
{
    return connection_
        .Run("INSERT INTO regions (sec_uid, region, read_at) VALUES ($1, $2, now()) "
             "ON CONFLICT (sec_uid) DO UPDATE SET region = EXCLUDED.region, read_at = EXCLUDED.read_at",
             {secUid, region})
        .Ok();
}

std::string StoreConnection(const std::string& given)
{
    return given.empty() ? platform::LoadAppConfig().store : given;
}

}  // namespace korvex::store
