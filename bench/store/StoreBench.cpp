// The shared store: what it adds per comment, and the throughput of 1, 2 and 4 workers on one
// machine. A local PostgreSQL server of Debian's packages whose commits wait for the disk, the
// project's sample data service, one headless Chromium shared by the workers (each in its own tab),
// and the built program as the workers, with the program's own pauses (1000 ms after every comment).
// Regions are read off the profile pages: the answers carry none the program reads yet.
//
//   bench_store [videos per round] [comments per video] [pages for the store alone]
//   (defaults 16, 5 and 200; 0 videos measures the store alone)

#include "app/store/Store.h"
#include "tests/app/batch/ChildProgram.h"
#include "tests/support/BrowserOnPort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"
#include "tools/localpostgres/LocalPostgres.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using korvex::test::ChildProgram;

constexpr int kCommentsPerStorePage = 20;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The store alone, as a worker uses it for `pages` videos of one page of 20 comments each: the
// take, the keys of what is stored, a region-cache question and answer per comment, the page's
// transaction and the end of the video. Milliseconds per comment.
double StoreAlone(korvex::localpostgres::LocalPostgres& server, int pages)
{
    server.CreateDatabase("alone");
    korvex::store::StoreOpening opening = korvex::store::Store::Open(server.Connection("alone"));
    if (!opening.store) {
        std::fprintf(stderr, "store: %s\n", opening.problem.c_str());
        return -1;
    }
    korvex::store::Store& store = *opening.store;
    std::vector<korvex::store::QueuedVideo> videos;
    for (int i = 0; i < pages; ++i)
        videos.push_back({"9" + std::to_string(100000 + i), 1, std::nullopt});
    store.Enqueue(videos);

    // One round trip to the server, the unit the figures below are made of.
    PGconn* bare = PQconnectdb(server.Connection("alone").c_str());
    const auto tripStart = Clock::now();
    constexpr int kTrips = 1000;
    for (int i = 0; i < kTrips; ++i)
        PQclear(PQexec(bare, "SELECT 1"));
    std::printf("one round trip (SELECT 1): %.3f ms\n", Since(tripStart) / kTrips);
    PQfinish(bare);

    const auto start = Clock::now();
    long long comments = 0;
    double pageMs = 0;
    double regionMs = 0;
    for (int i = 0; i < pages; ++i) {
        bool failed = false;
        const std::optional<korvex::store::TakenVideo> video = store.Take("bench", 120, failed);
        if (!video)
            break;
        store.CommentKeys(video->videoId);
        std::vector<korvex::journal::CommentRecord> page;
        for (int c = 0; c < kCommentsPerStorePage; ++c) {
            korvex::journal::CommentRecord comment;
            comment.videoId = video->videoId;
            comment.cid = video->videoId + std::to_string(1000 + c);
            comment.nickname = "评论者" + std::to_string(c);
            comment.uid = std::to_string(50000 + c);
            comment.secUid = "MS4wLjABAAAA" + video->videoId + "_" + std::to_string(c);
            comment.region = "IP属地：浙江";
            comment.text = "这是一条用来测量的评论，第 " + std::to_string(c) + " 条 😀";
            comment.time = "2026-12-14 09:00:00";
            comment.createTime = 1'797'000'000 + c;
            comment.regionOutcome = "found";
            const auto regionStart = Clock::now();
            store.CachedRegion(comment.secUid, 86400);
            store.StoreRegion(comment.secUid, comment.region);
            regionMs += Since(regionStart);
            page.push_back(std::move(comment));
        }
        bool lost = false;
        long long added = 0;
        const auto pageStart = Clock::now();
        store.RecordPage(*video, page, 1, "20", 120, lost, added);
        pageMs += Since(pageStart);
        store.Finish(*video, korvex::store::VideoEnd::Done, {});
        comments += added;
    }
    const double total = Since(start);
    const auto perComment = [&](double ms) { return ms / static_cast<double>(comments); };
    std::printf("store alone: %lld comments in %.0f ms = %.3f ms per comment (goal < 2 ms): the page's transaction "
                "%.3f ms, the region cache %.3f ms, the video's take and end %.3f ms\n",
                comments, total, perComment(total), perComment(pageMs), perComment(regionMs),
                perComment(total - pageMs - regionMs));
    return total / static_cast<double>(comments);
}

class Workers {
public:
    Workers(korvex::localpostgres::LocalPostgres& server, korvex::sampleservice::SampleDataService& service)
        : server_(server), service_(service)
    {
        program_ = folder_.Path() / "korvex";
        std::filesystem::copy_file(KORVEX_PROGRAM, program_);
    }
    ~Workers() { korvex::test::EndBrowserOnPort(port_); }

    std::unique_ptr<ChildProgram> Start(const std::string& database, const std::vector<std::string>& arguments)
    {
        return std::make_unique<ChildProgram>(
            program_.string(), arguments,
            std::map<std::string, std::string>{
                {"KORVEX_STORE", server_.Connection(database)},
                {"KORVEX_SERVICE_BASE", service_.BaseAddress()},
                {"KORVEX_PROFILE_PAGE_BASE", service_.BaseAddress()},
                {"KORVEX_APP_TOKEN", korvex::sampleservice::kSampleAppToken},
                {"KORVEX_DEVTOOLS_PORT", std::to_string(port_)},
                {"KORVEX_BROWSER_ARGS",
                 "--disable-gpu --disable-background-networking --disable-component-update --disable-sync"}},
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    }

    // One round: `videos` fresh videos queued in a database of their own, then `count` workers
    // started together (the browser already running); comments per second from their start to the
    // end of the last.
    void Round(int count, int videos, int round)
    {
        const std::string database = "workers" + std::to_string(round);
        server_.CreateDatabase(database);
        std::string ids;
        for (int i = 0; i < videos; ++i)
            ids += std::to_string(7000 + round * 1000 + i) + "\n";
        const std::string file = folder_.Write("ids" + std::to_string(round) + ".txt", ids).string();
        Start(database, {"--batch", "--enqueue", "--ids", file, "--comment-pages", "1"})->Wait(std::chrono::seconds(60));
        // An empty queue: the browser is started (or attached to) and the worker ends.
        if (round == 0) {
            server_.CreateDatabase("warmup");
            Start("warmup", {"--batch", "--worker"})->Wait(std::chrono::seconds(120));
        }

        const auto start = Clock::now();
        std::vector<std::unique_ptr<ChildProgram>> workers;
        for (int i = 0; i < count; ++i)
            workers.push_back(Start(database, {"--batch", "--worker"}));
        int failed = 0;
        for (auto& worker : workers)
            failed += worker->Wait(std::chrono::seconds(1800)).value_or(-1) == 0 ? 0 : 1;
        const double seconds = Since(start) / 1000.0;
        const long long comments = static_cast<long long>(videos) * service_.Settings().commentsPerPage;
        std::printf("%d worker%s: %d videos, %lld comments in %.1f s = %.2f comments/s (%.2f per worker)%s\n", count,
                    count == 1 ? "" : "s", videos, comments, seconds, static_cast<double>(comments) / seconds,
                    static_cast<double>(comments) / seconds / count,
                    failed > 0 ? ", SOME WORKERS FAILED" : "");
        std::fflush(stdout);
    }

private:
    korvex::localpostgres::LocalPostgres& server_;
    korvex::sampleservice::SampleDataService& service_;
    korvex::test::TempFolder folder_;
    std::filesystem::path program_;
    const int port_ = korvex::test::UnusedPort();
};

}  // namespace

int main(int argc, char** argv)
{
    const int videos = argc > 1 ? std::atoi(argv[1]) : 16;
    const int perVideo = argc > 2 ? std::atoi(argv[2]) : 5;
    const int storePages = argc > 3 ? std::atoi(argv[3]) : 200;
    korvex::localpostgres::LocalPostgres server(true);
    if (!server.Started()) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", server.Problem().c_str());
        return 1;
    }
    StoreAlone(server, storePages);
    std::fflush(stdout);
    if (videos <= 0)
        return 0;

    korvex::sampleservice::SampleDataService service;
    if (!service.Start(0))
        return 1;
    auto settings = service.Settings();
    settings.commentsPerPage = perVideo;
    service.SetSettings(settings);
    Workers workers(server, service);
    int round = 0;
    for (const int count : {1, 2, 4})
        workers.Round(count, videos, round++);
    service.Stop();
    return 0;
}
