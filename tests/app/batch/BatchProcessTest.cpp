#include "app/journal/Journal.h"
#include "app/journal/Sqlite.h"
#include "devtools/launch/ListeningSockets.h"
#include "devtools/page/DevToolsBrowser.h"
#include "devtools/session/BrowserProbe.h"
#include "tests/app/batch/ChildProgram.h"
#include "tests/app/workbook/WorkbookReader.h"
#include "tests/devtools/support/WaitUntil.h"
#include "tests/support/BrowserOnPort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using korvex::app::testing::ReadCsv;
using korvex::app::testing::ReadWorkbook;
using korvex::app::testing::Values;
using korvex::sampleservice::SampleComment;
using korvex::test::ChildProgram;
using korvex::devtools::testing::WaitUntil;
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
std::vector<std::string> RowOf(const SampleComment& comment, int number, const std::string& videoId)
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

// The terminal columns of a text, a Chinese character taking two.
std::size_t Columns(const std::string& text)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        columns += length >= 3 ? 2 : 1;
        i += length;
    }
    return columns;
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// `korvex --batch` as a scheduled run starts it: a process of its own with no display, against the
// sample data service, looking regions up in the headless browser it starts on the test's own port.
// The program runs from a folder of the test's own (a hard link of the built binary), which is
// where it keeps its run log and the browser's profile.
class BatchProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.Start(0));
        auto settings = service.Settings();
        settings.commentsPerPage = 3;
        service.SetSettings(settings);
        program = runFolder.Path() / "korvex";
        std::error_code error;
        std::filesystem::create_hard_link(KORVEX_PROGRAM, program, error);
        if (error)
            std::filesystem::copy_file(KORVEX_PROGRAM, program, error);
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override
    {
        EndBrowser();
        service.Stop();
    }

    std::unique_ptr<ChildProgram> Start(const std::vector<std::string>& arguments)
    {
        return std::make_unique<ChildProgram>(
            program.string(), arguments,
            std::map<std::string, std::string>{
                {"KORVEX_SERVICE_BASE", service.BaseAddress()},
                {"KORVEX_PROFILE_PAGE_BASE", service.BaseAddress()},
                {"KORVEX_APP_TOKEN", korvex::sampleservice::kSampleAppToken},
                {"KORVEX_DEVTOOLS_PORT", std::to_string(port)},
                // No --headless here: the program adds it itself unless told to show the browser.
                {"KORVEX_BROWSER_ARGS",
                 "--disable-gpu --disable-background-networking --disable-component-update --disable-sync"},
                {"TZ", "UTC"}},
            std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    }

    // Runs the program to its end; its exit status, -1 when it did not end in time.
    int Run(const std::vector<std::string>& arguments)
    {
        last = Start(arguments);
        return last->Wait(std::chrono::seconds(300)).value_or(-1);
    }

    std::string File(const std::string& name, const std::string& text) const
    {
        return files.Write(name, text).string();
    }

    std::string Output(const std::string& name) const { return (files.Path() / name).string(); }

    std::string RunLog() const
    {
        std::string text;
        const auto folder = runFolder.Path() / "data" / "logs";
        for (const auto& entry : std::filesystem::directory_iterator(folder))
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

    // Ends the browser the program started on the test's port, and its whole session.
    void EndBrowser() const { korvex::test::EndBrowserOnPort(port); }

    korvex::sampleservice::SampleDataService service;
    // Inside the build tree, so that the binary can be hard-linked rather than copied.
    korvex::test::TempFolder runFolder{KORVEX_BATCH_SCRATCH};
    korvex::test::TempFolder files;
    std::filesystem::path program;
    const int port = korvex::test::UnusedPort();
    std::unique_ptr<ChildProgram> last;
};

// --help is Chinese throughout, and every option's description starts in one column however wide
// the Chinese value names before it are.
TEST_F(BatchProcessTest, HelpExplainsEveryOptionAndACommandLineThatCannotRunSaysWhy)
{
    ASSERT_EQ(Run({"--help"}), 0) << last->Err();
    const std::string help = last->Out();
    for (const char* option : {"-h, --help", "--batch", "--ids", "--keywords", "--place", "--video-pages",
                               "--comment-pages", "--out", "--video-ids-out", "--filter-keyword", "--filter-by",
                               "--browser", "--show-browser", "--resume", "--retry-failed-regions", "--no-summary",
                               "--region-summary"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* english : {"Displays", "help on", "Usage", "Options:", "--help-all"})
        EXPECT_EQ(help.find(english), std::string::npos) << english << "\n" << help;
    EXPECT_TRUE(help.starts_with("用法：korvex [选项]\n")) << help;
    std::set<std::size_t> descriptionColumns;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -"))
            continue;
        const std::size_t gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        const std::size_t description = line.find_first_not_of(' ', gap);
        descriptionColumns.insert(Columns(line.substr(0, description)));
        EXPECT_LE(Columns(line), 100u) << line;
    }
    EXPECT_EQ(descriptionColumns.size(), 1u) << help;
    EXPECT_EQ(Run({"-h"}), 0);
    EXPECT_EQ(last->Out(), help);

    const std::string ids = File("ids.txt", "7001\n");
    const std::string keywords = File("keywords.txt", "美食\n");
    const std::string out = Output("out.xlsx");
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--batch"}, "--ids 或 --keywords"},
        {{"--batch", "--ids", ids, "--keywords", keywords, "--out", out}, "--ids 或 --keywords"},
        {{"--batch", "--ids", ids}, "--out"},
        {{"--batch", "--ids", ids, "--out", Output("out.txt")}, ".xlsx 或 .csv"},
        {{"--batch", "--ids", Output("missing.txt"), "--out", out}, "无法读取 --ids 的文件"},
        {{"--batch", "--ids", ids, "--out", out, "--comment-pages", "two"}, "--comment-pages"},
        {{"--batch", "--ids", ids, "--out", out, "--filter-keyword", "浙江"}, "--filter-by"},
        {{"--batch", "--ids", ids, "--out", out, "--filter-by", "nickname"}, "text 或 region"},
        {{"--batch", "--keywords", keywords, "--comment-pages", "0"}, "--video-ids-out"},
        {{"--batch", "--ids", ids, "--place", "--out", out}, "--place"},
        {{"--batch", "--ids", ids, "--out", out, "--region-source", "page"}, "profile 或 answer"},
        {{"--batch", "--bogus"}, "bogus"},
        {{"--batch", "--resume", "--ids", ids, "--out", out}, "--resume 不和"},
        {{"--batch", "--resume", "--comment-pages", "2"}, "--resume 沿用上次运行的参数，不能另给 --comment-pages"},
        {{"--batch", "--resume", "--filter-by", "text"}, "--resume 沿用上次运行的参数"},
        {{"--batch", "--resume", "--out", Output("out.txt")}, ".xlsx 或 .csv"},
        {{"--batch", "--ids", ids, "--out", out, "--region-summary", Output("regions.txt")}, "--region-summary"},
        {{"--batch", "--keywords", keywords, "--comment-pages", "0", "--video-ids-out", Output("v.txt"),
          "--region-summary", Output("regions.csv")},
         "--region-summary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(Run(c.arguments), 2);
        EXPECT_NE(last->Err().find(c.says), std::string::npos) << last->Err();
    }
    EXPECT_EQ(service.Requests().size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Two videos from an ids file as the import reads it (a byte-order mark, CR LF): every comment in
// the workbook, read back with openpyxl; the same run again into a CSV, filtered by region, attaches
// to the browser the first one left. The run log tells both runs without the token.
TEST_F(BatchProcessTest, VideoIdsFromAFileEndUpInTheWorkbookAndTheRunLog)
{
    const std::string ids = File("ids.txt", "\xEF\xBB\xBF" "7001\r\n7002\r\n");
    const std::string workbook = Output("comments.xlsx");
    const std::string regionTable = Output("regions.csv");
    ASSERT_EQ(Run({"--batch", "--ids", ids, "--out", workbook, "--region-summary", regionTable}), 0) << last->Err();
    EXPECT_NE(last->Out().find("读到 6 条评论，6 条已写入"), std::string::npos) << last->Out();

    Rows expected = {kHeader};
    for (const char* video : {"7001", "7002"}) {
        const auto comments = korvex::sampleservice::VideoComments(video);
        for (std::size_t i = 0; i < 3; ++i)
            expected.push_back(RowOf(comments[i], static_cast<int>(expected.size()), video));
    }
    const auto sheets = ReadWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(Values(sheets[0]), expected);
    EXPECT_EQ(sheets[1].name, "统计");
    EXPECT_EQ(sheets[1].charts.size(), 2u);

    // The region table, largest first: in the sheet, in its own CSV file, and its named regions
    // (five at most) at the end of what the run prints.
    std::map<std::string, long long> byRegion;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        const std::string& cell = expected[i][3];
        ++byRegion[cell.empty() ? "未知" : cell.substr(std::string("IP属地：").size())];
    }
    const auto regionCsv = ReadCsv(regionTable);
    ASSERT_TRUE(regionCsv);
    ASSERT_EQ(regionCsv->rows.size(), byRegion.size() + 1);
    EXPECT_EQ(regionCsv->rows[0], (std::vector<std::string>{"地区", "评论数", "占比"}));
    const Rows summary = Values(sheets[1]);
    long long previous = 6;
    std::size_t printed = 0;
    for (std::size_t i = 1; i < regionCsv->rows.size(); ++i) {
        const auto& row = regionCsv->rows[i];
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(std::to_string(byRegion[row[0]]), row[1]);
        EXPECT_LE(std::stoll(row[1]), previous);
        previous = std::stoll(row[1]);
        EXPECT_EQ(summary[i][0], row[0]);
        EXPECT_EQ(summary[i][1], row[1]);
        if (row[0] != "未知" && printed < 5) {
            ++printed;
            EXPECT_NE(last->Out().find("地区第 " + std::to_string(printed) + "：" + row[0] + " " + row[1] + " 条"),
                      std::string::npos)
                << last->Out();
        }
    }
    EXPECT_EQ(last->Out().find("地区第 " + std::to_string(printed + 1) + "："), std::string::npos);

    // Only the rows whose region holds the first row's province, numbered anew.
    const std::string region = expected[1][3];
    const std::string province = region.substr(region.size() - 6);
    Rows filtered = {kHeader};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        if (expected[i][3].find(province) != std::string::npos) {
            filtered.push_back(expected[i]);
            filtered.back()[0] = std::to_string(filtered.size() - 1);
        }
    }
    const std::string csv = Output("comments.csv");
    ASSERT_EQ(Run({"--batch", "--ids", ids, "--out", csv, "--filter-by", "region", "--filter-keyword", province}), 0)
        << last->Err();
    const auto read = ReadCsv(csv);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows, filtered);

    const std::string log = RunLog();
    for (const char* line : {"[info] batch: started: 2 video ids, 1 comment page per video, comments to ",
                             "[info] browser: started ", "[info] browser: attached to the browser on port ",
                             "[info] collection: video 7001 started: 1 page asked for",
                             "[info] collection: video 7002 ended (finished): 3 comments, page 1 of 1, regions ",
                             "api.php?type=comment&aweme_id=7002&cursor=0 status 200",
                             "[info] batch: ended (finished): 0 videos found, 6 comments read, 6 written"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find(korvex::sampleservice::kSampleAppToken), std::string::npos);
}

// Keywords from a file: the search's videos are collected, and their ids written for a later run.
TEST_F(BatchProcessTest, KeywordsAreSearchedAndTheVideosFoundAreCollected)
{
    auto settings = service.Settings();
    settings.videosPerPage = 2;
    settings.commentsPerPage = 2;
    service.SetSettings(settings);
    const std::string keywords = File("keywords.txt", "美食\n");
    const std::string workbook = Output("comments.xlsx");
    const std::string videoIds = Output("videos.txt");
    ASSERT_EQ(Run({"--batch", "--keywords", keywords, "--video-pages", "1", "--out", workbook, "--video-ids-out",
                   videoIds, "--no-summary"}),
              0)
        << last->Err();

    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    EXPECT_EQ(ReadText(videoIds), videos[0].awemeId + "\n" + videos[1].awemeId + "\n");
    Rows expected = {kHeader};
    for (std::size_t v = 0; v < 2; ++v) {
        const auto comments = korvex::sampleservice::VideoComments(videos[v].awemeId);
        for (std::size_t i = 0; i < 2; ++i)
            expected.push_back(RowOf(comments[i], static_cast<int>(expected.size()), videos[v].awemeId));
    }
    const auto sheets = ReadWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 1u) << "--no-summary leaves the summary sheet out";
    EXPECT_EQ(Values(sheets[0]), expected);
    EXPECT_NE(last->Out().find("搜到 2 个视频"), std::string::npos) << last->Out();
}

// Ctrl+C and SIGTERM in the middle of a collection: the program stops at its next wait and still
// writes every comment it read, the one whose region was being looked up too.
TEST_F(BatchProcessTest, AStopSignalEndsTheRunAndTheWorkbookHoldsWhatWasCollected)
{
    const std::string ids = File("ids.txt", "7001\n");
    const auto comments = korvex::sampleservice::VideoComments("7001");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        service.ClearRequests();
        const std::string workbook = Output("stopped" + std::to_string(signal) + ".xlsx");
        last = Start({"--batch", "--ids", ids, "--comment-pages", "3", "--out", workbook});
        WaitUntil([&] { return ProfileRequests() >= 2 || last->Wait(std::chrono::seconds(0)); });
        ASSERT_GE(ProfileRequests(), 2u) << last->Err();
        last->Signal(signal);
        ASSERT_EQ(last->Wait(std::chrono::seconds(60)), 128 + signal) << last->Err();
        EXPECT_NE(last->Err().find("已停止"), std::string::npos) << last->Err();

        const auto sheets = ReadWorkbook(workbook);
        ASSERT_EQ(sheets.size(), 2u);
        const Rows rows = Values(sheets[0]);
        ASSERT_GE(rows.size(), 1u + 2u);
        ASSERT_LT(rows.size(), 1u + 9u) << "stopped before the end";
        EXPECT_EQ(rows[0], kHeader);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> expected = RowOf(comments[i - 1], static_cast<int>(i), "7001");
            // The last one may have been stopped during its lookup.
            if (i + 1 == rows.size() && rows[i][3].empty())
                expected[3].clear();
            EXPECT_EQ(rows[i], expected) << i;
        }
    }
    EXPECT_NE(RunLog().find("[info] collection: video 7001 ended (stopped): "), std::string::npos) << RunLog();
}

// Runs that fail end with status 1 and say why on stderr; what they could not do is not reported as
// done.
TEST_F(BatchProcessTest, ARunThatFailsExitsWithItsReasonOnStderr)
{
    const std::string ids = File("ids.txt", "7001\n");
    const struct {
        const char* name;
        bool serviceFails;
        std::vector<std::string> extra;
        std::string output;
        const char* says;
        bool outputWritten;
    } cases[] = {
        {"the service answers 500", true, {}, Output("failed.xlsx"), "视频 7001 第 1 页：数据服务返回 HTTP 500", true},
        {"no browser at the path", false, {"--browser", Output("no-such-browser")}, Output("nobrowser.xlsx"),
         "未找到浏览器", false},
        {"an output folder that cannot be written", false, {}, Output("no/such/folder/out.xlsx"), "无法写入输出文件",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A browser left on the port would be attached to, whatever the path says.
        EndBrowser();
        auto settings = service.Settings();
        settings.mode = c.serviceFails ? korvex::sampleservice::FailureMode::Error
                                       : korvex::sampleservice::FailureMode::Normal;
        service.SetSettings(settings);
        std::vector<std::string> arguments = {"--batch", "--ids", ids, "--out", c.output};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(Run(arguments), 1);
        EXPECT_NE(last->Err().find(c.says), std::string::npos) << last->Err();
        EXPECT_EQ(std::filesystem::exists(c.output), c.outputWritten);
    }
    EXPECT_NE(RunLog().find("[warning] batch: ended (failed: 视频 7001 第 1 页：数据服务返回 HTTP 500（sample failure "
                            "mode: error）)"),
              std::string::npos)
        << RunLog();
}

// Ids the service writes as JSON numbers beyond 2^53 reach both file formats digit for digit; an id
// the file gives twice is collected once.
TEST_F(BatchProcessTest, IdsWrittenAsNumbersReachBothFormatsDigitForDigitAndEachVideoIsCollectedOnce)
{
    auto settings = service.Settings();
    settings.shape = korvex::sampleservice::AnswerShape::Numbers;
    service.SetSettings(settings);
    const std::string ids = File("ids.txt", "7021\n7021\n");
    const auto comments = korvex::sampleservice::VideoComments("7021");
    Rows expected = {kHeader};
    for (std::size_t i = 0; i < 6; ++i)
        expected.push_back(RowOf(comments[i], static_cast<int>(expected.size()), "7021"));
    ASSERT_GT(std::stoull(expected[1][2]), 1ULL << 53);

    const std::string workbook = Output("numbers.xlsx");
    ASSERT_EQ(Run({"--batch", "--ids", ids, "--comment-pages", "2", "--out", workbook}), 0) << last->Err();
    const auto sheets = ReadWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(Values(sheets[0]), expected);

    const std::string csv = Output("numbers.csv");
    ASSERT_EQ(Run({"--batch", "--ids", ids, "--comment-pages", "2", "--out", csv}), 0) << last->Err();
    const auto read = ReadCsv(csv);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows, expected);
}

// A video on two pages and a keyword given twice: each video is collected once, the list ends where
// the service says, and the summary sets the comments read beside what the videos show.
TEST_F(BatchProcessTest, ASearchCollectsEveryVideoOnceAndTheSummaryShowsHowCompleteItIs)
{
    auto settings = service.Settings();
    settings.shape = korvex::sampleservice::AnswerShape::Overlap;
    settings.videosPerPage = 2;
    settings.commentsPerPage = 1;
    service.SetSettings(settings);
    const std::string keywords = File("keywords.txt", "美食\n美食\n");
    const std::string csv = Output("search.csv");
    const std::string videoIds = Output("videos.txt");
    ASSERT_EQ(Run({"--batch", "--keywords", keywords, "--video-pages", "5", "--out", csv, "--video-ids-out", videoIds}),
              0)
        << last->Err();
    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    std::string expectedIds;
    long long shown = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        expectedIds += videos[i].awemeId + "\n";
        shown += videos[i].commentCount;
    }
    EXPECT_EQ(ReadText(videoIds), expectedIds);
    const auto read = ReadCsv(csv);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows.size(), 1u + 6u);
    EXPECT_NE(last->Out().find("搜到 6 个视频"), std::string::npos) << last->Out();
    EXPECT_NE(last->Out().find("评论 6 / 视频显示 " + std::to_string(shown) + "（6 个视频）"), std::string::npos)
        << last->Out();
    const std::string first = "ended (finished): 1 comment (the video shows " + std::to_string(videos[0].commentCount);
    EXPECT_NE(RunLog().find(first + ")"), std::string::npos) << RunLog();
}

// SIGKILL in the middle of a video's second page: what the journal had committed comes back once
// with --resume, and the collection carries on at the cut page with the cursor saved for it.
TEST_F(BatchProcessTest, AKilledRunIsRestoredAndCarriedOnAtItsSavedCursor)
{
    const std::string ids = File("ids.txt", "7011\n");
    last = Start({"--batch", "--ids", ids, "--comment-pages", "3", "--out", Output("killed.xlsx")});
    WaitUntil([&] { return ProfileRequests() >= 5 || last->Wait(std::chrono::seconds(0)); });
    ASSERT_GE(ProfileRequests(), 5u) << last->Err();
    last->Signal(SIGKILL);
    ASSERT_EQ(last->Wait(std::chrono::seconds(60)), 128 + SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(Output("killed.xlsx")));

    // What the killed run left, read without starting a session of our own.
    std::vector<std::string> committed;
    long long pagesDone = -1;
    std::string savedCursor;
    {
        korvex::journal::SqliteError error;
        auto database =
            korvex::journal::SqliteDatabase::Open(runFolder.Path() / "data" / "journal.db", false, error);
        ASSERT_TRUE(database) << error.message;
        auto comments = database->Prepare("SELECT text FROM comments ORDER BY position", error);
        ASSERT_TRUE(comments) << error.message;
        while (comments->Step())
            committed.push_back(comments->Text(0));
        auto runs = database->Prepare("SELECT pages_done, next_cursor FROM runs WHERE ended_at IS NULL", error);
        ASSERT_TRUE(runs && runs->Step()) << error.message;
        pagesDone = runs->Integer(0);
        savedCursor = runs->Text(1);
    }
    ASSERT_GE(pagesDone, 1);
    ASSERT_LT(pagesDone, 3);
    ASSERT_GE(committed.size(), 3u * static_cast<std::size_t>(pagesDone));

    service.ClearRequests();
    const std::string workbook = Output("resumed.xlsx");
    ASSERT_EQ(Run({"--batch", "--resume", "--out", workbook}), 0) << last->Err();
    EXPECT_NE(last->Out().find("恢复了上次中断前记下的 " + std::to_string(committed.size()) + " 条评论"),
              std::string::npos)
        << last->Out();

    std::vector<std::string> cursors;
    for (const auto& request : service.Requests())
        if (request.path == "/api.php")
            cursors.push_back(request.query.at("cursor"));
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.front(), savedCursor);
    EXPECT_EQ(savedCursor, std::to_string(3 * pagesDone));

    const auto sample = korvex::sampleservice::VideoComments("7011");
    const auto sheets = ReadWorkbook(workbook);
    ASSERT_EQ(sheets.size(), 2u);
    const Rows rows = Values(sheets[0]);
    ASSERT_EQ(rows.size(), 1u + 9u) << "every comment of the three pages once";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(i));
        EXPECT_EQ(rows[i][5], sample[i - 1].text.value_or("")) << i;
        if (i <= committed.size()) {
            EXPECT_EQ(rows[i][5], committed[i - 1]) << i;
        }
    }

    // Carried on and ended cleanly: nothing is left to resume.
    EXPECT_EQ(Run({"--batch", "--resume", "--out", Output("again.xlsx")}), 1);
    EXPECT_NE(last->Err().find("没有可以恢复的采集"), std::string::npos) << last->Err();
}

// SIGKILL during the 4th of ten videos, between two videos, and during a search: --resume carries the
// cut run on as it was asked (its videos and keywords, pages, filter and output) and ends with
// exactly the rows an uninterrupted run writes, each once. The service holds back one request, so
// that the kill lands where it is meant to whatever the machine's speed.
TEST_F(BatchProcessTest, AKilledRunIsCarriedOnToTheRowsOfAnUninterruptedOne)
{
    auto settings = service.Settings();
    settings.commentsPerPage = 1;
    settings.videosPerPage = 2;
    service.SetSettings(settings);
    std::vector<std::string> videos;
    std::string idsText;
    for (int i = 1; i <= 10; ++i) {
        videos.push_back(std::to_string(7100 + i));
        idsText += videos.back() + "\n";
    }
    // A province some of the twenty comments are from, and some not.
    const std::string region = korvex::sampleservice::RegionFor(
        korvex::sampleservice::VideoComments(videos[0])[0].secUid.value_or(""));
    const std::string province = region.substr(region.size() - 6);
    Rows expected = {kHeader};
    for (const std::string& video : videos) {
        const auto comments = korvex::sampleservice::VideoComments(video);
        for (std::size_t i = 0; i < 2; ++i) {
            std::vector<std::string> row = RowOf(comments[i], static_cast<int>(expected.size()), video);
            if (row[3].find(province) != std::string::npos)
                expected.push_back(std::move(row));
        }
    }
    ASSERT_GT(expected.size(), 1u);
    ASSERT_LT(expected.size(), 1u + 20u);

    const std::vector<std::string> idsRun = {"--batch", "--ids", File("ten.txt", idsText), "--comment-pages", "2",
                                             "--filter-by", "region", "--filter-keyword", province};
    const std::string found = Output("found.txt");
    const std::vector<std::string> searchRun = {"--batch", "--keywords", File("keywords.txt", "美食\n旅游\n"),
                                                "--video-pages", "2", "--video-ids-out", found};
    const auto uninterrupted = [&](std::vector<std::string> arguments, const std::string& out) {
        arguments.insert(arguments.end(), {"--out", out});
        EXPECT_EQ(Run(arguments), 0) << last->Err();
        const auto read = ReadCsv(out);
        return read ? read->rows : Rows{};
    };
    const Rows idsRows = uninterrupted(idsRun, Output("ids.csv"));
    EXPECT_EQ(idsRows, expected);
    const Rows searchRows = uninterrupted(searchRun, Output("search.csv"));
    const std::string foundIds = ReadText(found);
    ASSERT_EQ(searchRows.size(), 1u + 8u) << "two keywords, two pages of two videos, a comment each";

    const struct {
        const char* name;
        const std::vector<std::string>& run;
        const Rows& rows;
        int held;  // the API request held back: the one after this many
        std::string out;
        std::string resumedOut;  // --out of --resume; empty: none, the cut run's own file
        const char* carriedOn;
    } cases[] = {
        {"during the 4th video, its second page held", idsRun, idsRows, 7, Output("cut4.csv"), "",
         "继续上次的运行：还剩 7 个视频"},
        {"between videos, the 5th one's first page held", idsRun, idsRows, 8, Output("cut5.xlsx"),
         Output("cut5.csv"), "继续上次的运行：还剩 6 个视频"},
        {"during a search, the 2nd keyword's second page held", searchRun, searchRows, 3, Output("cutsearch.csv"), "",
         "继续上次的运行：还剩 1 个关键词、4 个视频"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.ClearRequests();
        std::filesystem::remove(found);
        auto held = service.Settings();
        held.mode = korvex::sampleservice::FailureMode::Hang;
        held.passFirst = c.held;
        held.remaining = 1;
        service.SetSettings(held);
        std::vector<std::string> arguments = c.run;
        arguments.insert(arguments.end(), {"--out", c.out});
        last = Start(arguments);
        const auto apiRequests = [&] {
            std::size_t count = 0;
            for (const auto& request : service.Requests())
                count += request.path == "/api.php" ? 1 : 0;
            return count;
        };
        WaitUntil([&] { return apiRequests() > static_cast<std::size_t>(c.held) || last->Wait(std::chrono::seconds(0)); },
                  std::chrono::minutes(2));
        ASSERT_EQ(apiRequests(), static_cast<std::size_t>(c.held) + 1) << last->Err();
        last->Signal(SIGKILL);
        ASSERT_EQ(last->Wait(std::chrono::seconds(60)), 128 + SIGKILL);
        service.SetSettings(settings);

        std::vector<std::string> resume = {"--batch", "--resume"};
        if (!c.resumedOut.empty())
            resume.insert(resume.end(), {"--out", c.resumedOut});
        ASSERT_EQ(Run(resume), 0) << last->Err();
        EXPECT_NE(last->Out().find(c.carriedOn), std::string::npos) << last->Out();
        const auto read = ReadCsv(c.resumedOut.empty() ? c.out : c.resumedOut);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rows, c.rows);
        if (!c.resumedOut.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.out)) << "the cut run's file is not written";
        }
        if (&c.run == &searchRun) {
            EXPECT_EQ(ReadText(found), foundIds);
        }
    }
}

// Another program holding the journal is told on stderr; the run still collects and exits 0.
TEST_F(BatchProcessTest, AJournalHeldByAnotherProgramIsToldAndTheRunGoesOn)
{
    std::filesystem::create_directories(runFolder.Path() / "data");
    std::unique_ptr<korvex::journal::Journal> holder =
        korvex::journal::Journal::Open(runFolder.Path() / "data" / "journal.db", 1000).journal;
    ASSERT_TRUE(holder);
    const std::string csv = Output("held.csv");
    ASSERT_EQ(Run({"--batch", "--ids", File("ids.txt", "7012\n"), "--out", csv}), 0) << last->Err();
    const std::string err = last->Err();
    const std::string notice = "korvex: 注意：采集记录正被另一个运行中的本程序使用";
    ASSERT_NE(err.find(notice), std::string::npos) << err;
    EXPECT_EQ(err.find(notice, err.find(notice) + 1), std::string::npos) << "told once";
    const auto read = ReadCsv(csv);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows.size(), 1u + 3u);
}

// Two programs on one browser, each with its own run folder and journal, collecting at the same
// time: each drives a tab of its own, so every region is the one its commenter's profile page
// shows; a tab the user has open in that browser is neither navigated nor closed, and each program
// closes its own tab when it is done.
TEST_F(BatchProcessTest, TwoProgramsOnOneBrowserEachReadTheirOwnCommentersRegions)
{
    auto settings = service.Settings();
    settings.commentsPerPage = 5;
    service.SetSettings(settings);
    korvex::test::TempFolder secondFolder{KORVEX_BATCH_SCRATCH};
    const std::filesystem::path secondProgram = secondFolder.Path() / "korvex";
    std::error_code error;
    std::filesystem::create_hard_link(program, secondProgram, error);
    ASSERT_FALSE(error) << error.message();

    const std::string firstCsv = Output("first.csv");
    const std::string secondCsv = Output("second.csv");
    std::unique_ptr<ChildProgram> first =
        Start({"--batch", "--ids", File("first.txt", "7001\n"), "--comment-pages", "2", "--out", firstCsv});
    // The first program starts the browser; the second attaches to it once it listens.
    WaitUntil([&] { return !korvex::devtools::IsPortFree(port); });
    ASSERT_FALSE(korvex::devtools::IsPortFree(port));
    korvex::devtools::DevToolsBrowser browser;
    browser.SetPort(port, korvex::devtools::kTransportFetch);
    WaitUntil([&] { return korvex::devtools::AnswersAsBrowser(browser); });
    korvex::devtools::DevToolsPage usersTab;
    korvex::devtools::DevToolsBrowser user;
    user.SetPort(port, korvex::devtools::kTransportFetch);
    const std::string usersTabId = user.NewTarget(service.BaseAddress() + "/user/the-users-own-tab", usersTab);
    ASSERT_FALSE(usersTabId.empty());
    program = secondProgram;
    std::unique_ptr<ChildProgram> second =
        Start({"--batch", "--ids", File("second.txt", "7002\n"), "--comment-pages", "2", "--out", secondCsv});

    ASSERT_EQ(first->Wait(std::chrono::seconds(300)).value_or(-1), 0) << first->Err();
    ASSERT_EQ(second->Wait(std::chrono::seconds(300)).value_or(-1), 0) << second->Err();
    for (const std::string& csv : {firstCsv, secondCsv}) {
        const auto read = ReadCsv(csv);
        ASSERT_TRUE(read) << csv;
        ASSERT_EQ(read->rows.size(), 1u + 10u) << csv;
        int found = 0;
        for (std::size_t i = 1; i < read->rows.size(); ++i) {
            const std::vector<std::string>& row = read->rows[i];
            EXPECT_EQ(row[3], korvex::sampleservice::RegionFor(row[4])) << csv << " row " << i;
            found += row[3].empty() ? 0 : 1;
        }
        EXPECT_GT(found, 0) << csv;
    }

    bool listed = false;
    const korvex::devtools::DevToolsPage stillThere = browser.FindPageById(usersTabId, listed);
    ASSERT_TRUE(listed);
    korvex::devtools::DevToolsPage usersPage = stillThere;
    usersPage.RefreshTargetInfo();
    EXPECT_EQ(usersPage.url, service.BaseAddress() + "/user/the-users-own-tab");
    std::vector<std::string> ids;
    browser.ListPageIds(ids);
    EXPECT_EQ(ids.size(), 2u) << "the browser's first tab and the user's";
}

// Profile pages that fail are counted, told once after three in a row, and never written as "no
// region"; with --retry-failed-regions they are looked up again before the file is written.
TEST_F(BatchProcessTest, FailedRegionLookupsAreToldAndCanBeLookedUpAgainBeforeTheFileIsWritten)
{
    const struct {
        const char* name;
        bool retry;
        int status;
        bool complete;
    } cases[] = {{"told and left failed", false, 1, false}, {"looked up again", true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(runFolder.Path() / "data");
        auto settings = service.Settings();
        settings.scope = korvex::sampleservice::FailureScope::Profile;
        settings.mode = korvex::sampleservice::FailureMode::Error;
        settings.errorStatus = 404;
        settings.remaining = 3;
        service.SetSettings(settings);
        const std::string csv = Output(std::string(c.retry ? "retried" : "failed") + ".csv");
        std::vector<std::string> arguments = {"--batch", "--ids", File("ids.txt", "7001\n"), "--out", csv};
        if (c.retry)
            arguments.push_back("--retry-failed-regions");
        ASSERT_EQ(Run(arguments), c.status) << last->Err();
        const std::string err = last->Err();
        const std::string notice = "连续 3 个评论者的主页没有读出地区（主页返回 HTTP 404）";
        ASSERT_NE(err.find(notice), std::string::npos) << err;
        EXPECT_EQ(err.find(notice, err.find(notice) + 1), std::string::npos) << "told once";
        EXPECT_EQ(err.find("3 条评论的地区查询失败") != std::string::npos, !c.retry) << err;
        EXPECT_NE(RunLog().find("HTTP 404"), std::string::npos);

        const auto read = ReadCsv(csv);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->rows.size(), 1u + 3u);
        for (std::size_t i = 1; i < read->rows.size(); ++i) {
            const std::string expected = korvex::sampleservice::RegionFor(read->rows[i][4]);
            EXPECT_EQ(read->rows[i][3], c.complete ? expected : "") << i;
        }
        EndBrowser();
    }
}

// The first three comments of a video: labels on the first and third, none on the second. With
// --region-source answer only the second opens a profile page; the summary says where the regions
// came from. A browser that cannot start then leaves the second without a region and is a notice.
TEST_F(BatchProcessTest, TheRegionSourceDecidesWhichCommentsOpenAProfilePage)
{
    const struct {
        const char* name;
        std::vector<std::string> extra;
        const char* video;
        std::size_t profilePages;
        const char* summary;
    } cases[] = {
        {"profile", {}, "7501", 3, "地区 3/3\n"},
        {"answer", {"--region-source", "answer"}, "7502", 1, "地区 3/3：评论 2 · 主页 1"},
        {"answer, no browser", {"--region-source", "answer", "--browser", Output("no-browser")}, "7503", 0,
         "地区 2/2：评论 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.ClearRequests();
        const std::string workbook = Output(std::string(c.video) + ".xlsx");
        std::vector<std::string> arguments = {"--batch", "--ids", File("ids.txt", std::string(c.video) + "\n"), "--out",
                                              workbook};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const bool browser = c.profilePages > 0 || c.extra.empty();
        if (!browser)
            EndBrowser();  // else the run would attach to the one left on the port
        ASSERT_EQ(Run(arguments), 0) << last->Err();
        EXPECT_NE(last->Out().find(c.summary), std::string::npos) << last->Out();
        EXPECT_EQ(ProfileRequests(), c.profilePages);
        EXPECT_EQ(last->Err().find("没有 IP 属地的评论不查询地区") != std::string::npos, !browser) << last->Err();

        const auto comments = korvex::sampleservice::VideoComments(c.video);
        Rows expected = {kHeader};
        for (std::size_t i = 0; i < 3; ++i) {
            expected.push_back(RowOf(comments[i], static_cast<int>(i + 1), c.video));
            const std::string label = comments[i].ipLabel.value_or("");
            if (!c.extra.empty() && !label.empty())
                expected.back()[3] = "IP属地：" + label;
            else if (!browser)
                expected.back()[3].clear();
        }
        const auto sheets = ReadWorkbook(workbook);
        ASSERT_EQ(sheets.size(), 2u);  // the comments, then their summary
        EXPECT_EQ(Values(sheets[0]), expected);
    }
}
