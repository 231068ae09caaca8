// Several batch workers sharing one PostgreSQL queue and store, as real processes: a local server
// of Debian's packages, the built program with no display, the sample data service and one
// headless browser on the test's port; what is stored is counted against the service's own data.
#include "tests/app/batch/ChildProgram.h"
#include "tests/app/workbook/WorkbookReader.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/BrowserOnPort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"
#include "tools/localpostgres/LocalPostgres.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using korvex::app::testing::ReadWorkbook;
using korvex::app::testing::Values;
using korvex::devtools::testing::WaitUntil;
using korvex::sampleservice::SampleComment;
using korvex::test::ChildProgram;
using Rows = std::vector<std::vector<std::string>>;

namespace {

const std::vector<std::string> kHeader = {"序号", "用户", "uid", "地区", "sec_uid", "评论内容", "发布时间", "视频ID"};

std::string UtcTime(long long seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

// A comment of video `videoId` as the export writes it, numbered `number`.
std::vector<std::string> RowOf(const SampleComment& comment, std::size_t number, const std::string& videoId)
{
    const std::string secUid = comment.hasUser ? comment.secUid.value_or("") : "";
    return {std::to_string(number),
            comment.hasUser ? comment.nickname.value_or("") : "",
            comment.hasUser ? comment.uid.value_or("") : "",
            korvex::sampleservice::RegionFor(secUid),
            secUid,
            comment.text.value_or(""),
            comment.createTime ? UtcTime(*comment.createTime) : "",
            videoId};
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long Lines(const std::string& text)
{
    return std::count(text.begin(), text.end(), '\n');
}

std::string WorkerName(pid_t pid)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return std::string(host) + ":" + std::to_string(pid);
}

}  // namespace

class StoreProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new korvex::localpostgres::LocalPostgres(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server->Started()) << server->Problem();
        static int databases = 0;
        database = "store" + std::to_string(++databases);
        ASSERT_TRUE(server->CreateDatabase(database)) << server->Problem();
        ASSERT_TRUE(service.Start(0));
        program = runFolder.Path() / "korvex";
        std::error_code error;
        std::filesystem::create_hard_link(KORVEX_PROGRAM, program, error);
        if (error)
            std::filesystem::copy_file(KORVEX_PROGRAM, program, error);
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override
    {
        if (connection)
            PQfinish(connection);
        korvex::test::EndBrowserOnPort(port);
        service.Stop();
    }

    // The program with the store named by KORVEX_STORE (the password is not on its command line).
    std::unique_ptr<ChildProgram> Start(const std::vector<std::string>& arguments,
                                        const std::optional<std::string>& store = std::nullopt)
    {
        return std::make_unique<ChildProgram>(
            program.string(), arguments,
            std::map<std::string, std::string>{
                {"KORVEX_STORE", store.value_or(server->Connection(database))},
                {"KORVEX_SERVICE_BASE", service.BaseAddress()},
                {"KORVEX_PROFILE_PAGE_BASE", service.BaseAddress()},
                {"KORVEX_APP_TOKEN", korvex::sampleservice::kSampleAppToken},
                {"KORVEX_DEVTOOLS_PORT", std::to_string(port)},
                {"KORVEX_BROWSER_ARGS",
                 "--disable-gpu --disable-background-networking --disable-component-update --disable-sync"},
                {"KORVEX_LOG_LEVEL", "warning"},
                {"TZ", "UTC"}},
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    }

    int Run(const std::vector<std::string>& arguments, const std::optional<std::string>& store = std::nullopt)
    {
        last = Start(arguments, store);
        return last->Wait(std::chrono::seconds(300)).value_or(-1);
    }

    // The rows of a query on the test's database, read with libpq beside the program.
    Rows Query(const std::string& sql)
    {
        if (!connection)
            connection = PQconnectdb(server->Connection(database).c_str());
        PGresult* result = PQexec(connection, sql.c_str());
        Rows rows;
        if (PQresultStatus(result) == PGRES_TUPLES_OK)
            for (int row = 0; row < PQntuples(result); ++row) {
                rows.emplace_back();
                for (int column = 0; column < PQnfields(result); ++column)
                    rows.back().push_back(PQgetvalue(result, row, column));
            }
        else
            ADD_FAILURE() << sql << ": " << PQerrorMessage(connection);
        PQclear(result);
        return rows;
    }

    std::string File(const std::string& name, const std::string& text) const
    {
        return files.Write(name, text).string();
    }

    std::string RunLog() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(runFolder.Path() / "data" / "logs"))
            text += ReadText(entry.path());
        return text;
    }

    std::size_t ProfileRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : service.Requests())
            count += request.path.starts_with("/user/") ? 1 : 0;
        return count;
    }

    void SetCommentsPerPage(int count)
    {
        auto settings = service.Settings();
        settings.commentsPerPage = count;
        service.SetSettings(settings);
    }

    static korvex::localpostgres::LocalPostgres* server;
    std::string database;
    PGconn* connection = nullptr;
    korvex::sampleservice::SampleDataService service;
    korvex::test::TempFolder runFolder{KORVEX_STORE_SCRATCH};
    korvex::test::TempFolder files;
    std::filesystem::path program;
    const int port = korvex::test::UnusedPort();
    std::unique_ptr<ChildProgram> last;
};

korvex::localpostgres::LocalPostgres* StoreProcessTest::server = nullptr;

// Thirty queued videos, three workers; one is killed in the middle of a video, after its first page
// was stored, and another carries that video on from its second page once the short lease has run
// out. Every video ends done once, every comment of the service's pages is stored once, and the
// export holds them all in queue order.
TEST_F(StoreProcessTest, ThreeWorkersCollectThirtyVideosOnceAndAKilledWorkersVideoIsCarriedOn)
{
    SetCommentsPerPage(1);
    std::string idsText;
    std::vector<std::string> videoIds;
    for (int video = 7001; video <= 7030; ++video) {
        videoIds.push_back(std::to_string(video));
        idsText += videoIds.back() + "\n";
    }
    const std::string ids = File("ids.txt", idsText + "7001\n");
    ASSERT_EQ(Run({"--batch", "--enqueue", "--ids", ids, "--comment-pages", "2"}), 0) << last->Err();
    EXPECT_NE(last->Out().find("加入队列 30 个视频，队列中等待 30 个"), std::string::npos) << last->Out();
    ASSERT_EQ(Run({"--batch", "--enqueue", "--ids", ids, "--comment-pages", "2"}), 0) << last->Err();
    EXPECT_NE(last->Out().find("加入队列 0 个视频（另有 30 个已在队列中）"), std::string::npos) << last->Out();

    const std::vector<std::string> worker = {"--batch", "--worker", "--lease-seconds", "4"};
    auto killed = Start(worker);
    // The first worker starts the browser; the others attach to it.
    ASSERT_TRUE(WaitUntil([&] { return ProfileRequests() >= 1; })) << killed->Err();
    auto second = Start(worker);
    auto third = Start(worker);

    // Held still while it is looked at: killed only with one page of its video stored and one to go.
    const std::string openRun = "SELECT video_id, pages_done FROM runs WHERE ended_at IS NULL AND worker = '" +
                                WorkerName(killed->Pid()) + "'";
    Rows cut;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const Rows running = Query(openRun);
            if (running.size() != 1 || running[0][1] != "1")
                return false;
            killed->Signal(SIGSTOP);
            cut = Query(openRun);
            if (cut.size() == 1 && cut[0][1] == "1")
                return true;
            killed->Signal(SIGCONT);
            return false;
        },
        std::chrono::seconds(120)));
    killed->Signal(SIGKILL);
    EXPECT_EQ(killed->Wait(std::chrono::seconds(30)), 128 + SIGKILL);
    const std::string cutVideo = cut[0][0];

    ASSERT_EQ(second->Wait(std::chrono::seconds(300)), 0) << second->Err();
    ASSERT_EQ(third->Wait(std::chrono::seconds(300)), 0) << third->Err();

    EXPECT_EQ(Query("SELECT state, count(*) FROM videos GROUP BY state"), (Rows{{"done", "30"}}));
    EXPECT_EQ(Query("SELECT count(DISTINCT video_id), count(*) FROM runs WHERE end_reason = 'done'"),
              (Rows{{"30", "30"}}));
    // No other run lost its video: the leases of the live workers were renewed while they worked.
    EXPECT_EQ(Query("SELECT count(*) FROM runs"), (Rows{{"31"}}));
    // The cut video: the killed worker's run stored page 1; the next began at page 2 and ended it.
    const Rows runs = Query("SELECT worker, first_page, pages_done, end_reason FROM runs WHERE video_id = '" +
                            cutVideo + "' ORDER BY id");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{WorkerName(killed->Pid()), "1", "1", "lease ran out"}));
    EXPECT_NE(runs[1][0], runs[0][0]);
    EXPECT_EQ(std::vector<std::string>(runs[1].begin() + 1, runs[1].end()),
              (std::vector<std::string>{"2", "2", "done"}));

    // Every comment of the service's first two pages, once, read back from the export.
    Rows expected = {kHeader};
    std::set<std::string> commenters;
    for (const std::string& video : videoIds) {
        const auto comments = korvex::sampleservice::VideoComments(video);
        for (std::size_t i = 0; i < 2; ++i) {
            expected.push_back(RowOf(comments[i], expected.size(), video));
            if (!expected.back()[4].empty())
                commenters.insert(expected.back()[4]);
        }
    }
    const std::string workbook = files.Path() / "store.xlsx";
    ASSERT_EQ(Run({"--batch", "--export", workbook}), 0) << last->Err();
    EXPECT_NE(last->Out().find("存储库中 60 条评论，60 条已写入"), std::string::npos) << last->Out();
    const auto sheets = ReadWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(Values(sheets[0]), expected);

    // The region cache is the workers' together: each commenter's page was read once, but for a
    // lookup the killed worker may have been in the middle of.
    EXPECT_GE(ProfileRequests(), commenters.size());
    EXPECT_LE(ProfileRequests(), commenters.size() + 1);

    // --store on the command line; the log names the store without its password.
    ASSERT_EQ(Run({"--batch", "--status", "--store", server->Connection(database)}, ""), 0) << last->Err();
    EXPECT_EQ(last->Out(), "等待 0 · 进行中 0 · 完成 30 · 失败 0 · 评论 60 · 地区 " +
                               std::to_string(commenters.size()) + "\n");
    const std::string log = RunLog();
    EXPECT_NE(log.find("[info] store: connected to postgresql://korvex:***@127.0.0.1:"), std::string::npos) << log;
    EXPECT_EQ(log.find(server->Password()), std::string::npos);
}

// The first Ctrl+C lets a worker store the page it is reading, then it gives the video back; the
// next worker carries it on from the page after, and no comment is stored twice.
TEST_F(StoreProcessTest, CtrlCEndsAWorkerAfterItsPageAndTheNextCarriesTheVideoOn)
{
    SetCommentsPerPage(1);
    ASSERT_EQ(Run({"--batch", "--enqueue", "--ids", File("ids.txt", "7002\n"), "--comment-pages", "3"}), 0)
        << last->Err();
    last = Start({"--batch", "--worker"});
    ASSERT_TRUE(WaitUntil([&] { return ProfileRequests() >= 1 || last->Wait(std::chrono::seconds(0)); }));
    last->Signal(SIGINT);
    ASSERT_EQ(last->Wait(std::chrono::seconds(120)), 128 + SIGINT) << last->Err();
    EXPECT_NE(last->Err().find("当前页写入存储库后停止"), std::string::npos) << last->Err();

    const Rows stopped = Query("SELECT v.state, v.pages_done, (SELECT count(*) FROM comments), r.end_reason "
                               "FROM videos v JOIN runs r USING (video_id)");
    ASSERT_EQ(stopped.size(), 1u);
    const int pagesDone = std::stoi(stopped[0][1]);
    EXPECT_GE(pagesDone, 1);
    EXPECT_LT(pagesDone, 3);
    EXPECT_EQ(stopped[0], (std::vector<std::string>{"waiting", stopped[0][1], stopped[0][1], "stopped"}));

    ASSERT_EQ(Run({"--batch", "--worker"}), 0) << last->Err();
    EXPECT_EQ(Query("SELECT first_page, end_reason FROM runs ORDER BY id DESC LIMIT 1"),
              (Rows{{std::to_string(pagesDone + 1), "done"}}));
    const auto comments = korvex::sampleservice::VideoComments("7002");
    std::set<std::string> expected;
    for (std::size_t i = 0; i < 3; ++i)
        expected.insert(comments[i].cid.value_or(""));
    std::set<std::string> stored;
    for (const auto& row : Query("SELECT cid FROM comments"))
        stored.insert(row[0]);
    EXPECT_EQ(Query("SELECT count(*) FROM comments"), (Rows{{"3"}}));
    EXPECT_EQ(stored, expected);
}

// What keeps a store run from its work is told in one line, and nothing is changed: a wrong
// password (never shown), a store of a newer schema, no store at all. Command lines that cannot
// run say why.
TEST_F(StoreProcessTest, AStoreThatCannotBeUsedIsToldInOneLine)
{
    const std::string wrong = "not-" + server->Password();
    ASSERT_EQ(Run({"--batch", "--status"}, server->Connection(database, wrong)), 1);
    EXPECT_EQ(Lines(last->Err()), 1) << last->Err();
    EXPECT_NE(last->Err().find("存储库拒绝了用户 korvex 的密码"), std::string::npos) << last->Err();
    EXPECT_NE(last->Err().find("postgresql://korvex:***@127.0.0.1:"), std::string::npos) << last->Err();
    for (const std::string& secret : {wrong, server->Password()}) {
        EXPECT_EQ(last->Err().find(secret), std::string::npos);
        EXPECT_EQ(last->Out().find(secret), std::string::npos);
        EXPECT_EQ(RunLog().find(secret), std::string::npos);
    }

    ASSERT_TRUE(server->Execute(database, "CREATE TABLE store_version (only_row boolean PRIMARY KEY DEFAULT true, "
                                          "version integer NOT NULL); INSERT INTO store_version VALUES (true, 99)"))
        << server->Problem();
    ASSERT_EQ(Run({"--batch", "--enqueue", "--ids", File("ids.txt", "7001\n")}), 1);
    EXPECT_EQ(Lines(last->Err()), 1) << last->Err();
    EXPECT_NE(last->Err().find("存储库的版本（99）比本程序能读写的（1）新"), std::string::npos) << last->Err();
    EXPECT_EQ(Query("SELECT to_regclass('videos') IS NULL, version FROM store_version"), (Rows{{"t", "99"}}));

    ASSERT_EQ(Run({"--batch", "--status"}, ""), 1);
    EXPECT_NE(last->Err().find("没有给出存储库"), std::string::npos) << last->Err();

    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--batch", "--worker", "--status"}, "一次只能用一个"},
        {{"--batch", "--store", "postgresql://x@127.0.0.1/x"}, "要和 --enqueue、--worker、--status 或 --export"},
        {{"--batch", "--follow"}, "要和 --enqueue、--worker、--status 或 --export"},
        {{"--batch", "--worker", "--out", "x.xlsx"}, "--out 不能和 --worker 一起用"},
        {{"--batch", "--enqueue", "--follow", "--ids", "x"}, "--follow 不能和 --enqueue 一起用"},
        {{"--batch", "--enqueue"}, "--enqueue 要和 --ids 或 --keywords"},
        {{"--batch", "--worker", "--lease-seconds", "1"}, "--lease-seconds"},
        {{"--batch", "--export", "x.txt"}, ".xlsx 或 .csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        EXPECT_EQ(Run(c.arguments), 2);
        EXPECT_NE(last->Err().find(c.says), std::string::npos) << last->Err();
    }
    EXPECT_EQ(ProfileRequests(), 0u);
}

// A search fills the queue with the videos it finds, a keyword given twice queueing them once, with
// the comment counts the answers showed; the export of a store without comments is a workbook of its header.
TEST_F(StoreProcessTest, KeywordsQueueTheVideosTheSearchFinds)
{
    auto settings = service.Settings();
    settings.videosPerPage = 3;
    service.SetSettings(settings);
    ASSERT_EQ(Run({"--batch", "--enqueue", "--keywords", File("keywords.txt", "美食\n美食\n"), "--video-pages", "2",
                   "--comment-pages", "4"}),
              0)
        << last->Err();
    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    Rows expected;
    for (std::size_t i = 0; i < 6; ++i)
        expected.push_back({videos[i].awemeId, "4", std::to_string(videos[i].commentCount), "waiting"});
    EXPECT_EQ(Query("SELECT video_id, comment_pages, shown_comments, state FROM videos ORDER BY position"), expected);
    EXPECT_NE(last->Out().find("加入队列 6 个视频"), std::string::npos) << last->Out();

    const std::string workbook = files.Path() / "empty.xlsx";
    ASSERT_EQ(Run({"--batch", "--export", workbook, "--filter-by", "region", "--filter-keyword", "浙江"}), 0)
        << last->Err();
    const auto sheets = ReadWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(Values(sheets[0]), (Rows{kHeader}));
}
