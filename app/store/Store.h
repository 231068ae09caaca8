#pragma once

#include "app/journal/JournalRecords.h"
#include "app/store/PgConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::store {

class Store;

struct StoreOpening {
    std::unique_ptr<Store> store;  // empty when the store cannot be used
    std::string problem;           // why not, in one line for the user; the password never in it
};

// A video to queue: collect `commentPages` pages of its comments.
struct QueuedVideo {
    std::string videoId;
    long long commentPages = 1;
    std::optional<long long> shownComments{};  // what the video's search answer showed
};

// A video a worker has taken: its lease is `runId` until `leaseSeconds` after the last renewal.
// A video a dead worker left comes with the pages it had done and the cursor of the next one.
struct TakenVideo {
    std::string videoId;
    std::int64_t runId = 0;
    long long commentPages = 1;
    long long pagesDone = 0;
    std::string nextCursor = "0";
    std::optional<long long> shownComments{};
};

// The queue's counts for --status; `expired` of the taken ones have a lease that has run out.
struct QueueCounts {
    long long waiting = 0;
    long long taken = 0;
    long long expired = 0;
    long long done = 0;
    long long failed = 0;
    long long comments = 0;
    long long regions = 0;
    // The failed videos with their causes, the first ones queued first.
    std::vector<std::pair<std::string, std::string>> failures;
};

// A stored comment as the export reads it, in queue order and, within a video, in the order read.
struct StoredComment {
    std::int64_t position = 0;  // the video's place in the queue
    std::int64_t id = 0;
    journal::CommentRecord comment;
};

// What renewing a lease came to.
enum class LeaseRenewal { Renewed, Lost, Failed };

// How a video's collection ended for the queue.
enum class VideoEnd { Done, Failed };

// The shared queue and store of several workers on several machines: a PostgreSQL database that
// holds the videos with their state (waiting; taken by a worker's run until a lease time; done;
// failed with cause), every comment once (keyed as the journal keys them, whatever worker read it),
// every run of a video with how far it came, and the commenters' regions. Times are the server's,
// so the machines' clocks need not agree.
//
// One Store is one connection: use it from one thread at a time. Calls that fail keep the cause
// (LastError) and the log has it; none throws.
class Store {
public:
    // The schema this program writes; a store of a newer one is refused and never written.
    static constexpr int kSchemaVersion = 1;

    // Connects and creates or upgrades the schema (one transaction, one program at a time).
    static StoreOpening Open(const std::string& connection);

    // Queues the videos not queued before; how many were new. None on failure.
    std::optional<long long> Enqueue(const std::vector<QueuedVideo>& videos);

    // Takes the first waiting video (or one whose lease has run out) for `worker`, skipping those
    // another worker is taking at this moment. Empty when none is left; `failed` says whether it
    // could not ask.
    std::optional<TakenVideo> Take(const std::string& worker, int leaseSeconds, bool& failed);
    // Moves the lease on: Lost when the run no longer holds it, Failed when the store cannot tell.
    LeaseRenewal Renew(const TakenVideo& video, int leaseSeconds);
    // One page in one transaction: its comments (each stored once; a failed region takes a new one
    // that did not fail), the pages done, the cursor of the next page, the lease moved on. False,
    // and nothing written, when the run no longer holds the lease or the store failed; `leaseLost`
    // tells the two apart. `added` counts the comments new to the store.
    bool RecordPage(const TakenVideo& video, const std::vector<journal::CommentRecord>& comments,
                    long long pagesDone, const std::string& nextCursor, int leaseSeconds, bool& leaseLost,
                    long long& added);
    // The video's collection ended; `cause` says why it failed.
    bool Finish(const TakenVideo& video, VideoEnd end, const std::string& cause);
    // The worker stops before the video is done: it waits for the next worker, carried on from its
    // last page.
    bool Release(const TakenVideo& video, const std::string& reason);

    // The keys (journal::CommentKey) of the video's stored comments.
    std::optional<std::vector<std::string>> CommentKeys(const std::string& videoId);
    long long Waiting();
    // Videos taken by a worker, their leases run out or not: work that may yet come back.
    long long Taken();

    QueueCounts Counts(bool& failed);
    // Up to `limit` comments after (position, id), in export order.
    std::optional<std::vector<StoredComment>> CommentsAfter(std::int64_t position, std::int64_t id, int limit);

    // A commenter's region read at most `maxAgeSeconds` ago, by whichever worker.
    std::optional<std::string> CachedRegion(const std::string& secUid, std::int64_t maxAgeSeconds);
    bool StoreRegion(const std::string& secUid, const std::string& region);

    const std::string& LastError() const { return connection_.LastError(); }

private:
    explicit Store(PgConnection connection) : connection_(std::move(connection)) {}
    // A transaction whose commit waits for the disk.
    bool Begin();
    bool Rollback();

    PgConnection connection_;
};

// The connection text: --store when given, else the configuration's Store (KORVEX_STORE overrides
// the settings file's).
std::string StoreConnection(const std::string& given);

}  // namespace korvex::store
