#include "WorkflowFixture.h"
#include "app/ReportList.h"
#include "devtools/launch/ListeningSockets.h"
#include "devtools/launch/ProcessState.h"
#include "tests/app/workbook/WorkbookReader.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <map>

using korvex::sampleservice::FailureMode;
using korvex::sampleservice::FailureScope;
using korvex::sampleservice::RecordedRequest;
using korvex::test::PumpUntil;
using korvex::test::Utf8;

namespace {

// A free port of this test run's own: the program's default port may belong to a user's browser.
const int kPort = korvex::test::UnusedPort();

// Ends the browser listening on the DevTools port, and its whole session.
void EndBrowser()
{
    const pid_t browser = korvex::devtools::GetListeningProcessId(kPort);
    if (browser <= 0)
        return;
    ::kill(-browser, SIGKILL);
    ::kill(browser, SIGKILL);
    for (int i = 0; i < 500 && korvex::devtools::IsProcessAlive(browser); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A killed browser's main thread can be gone while its other threads still hold the port; the
    // next test must find it free, or it would attach to the dying browser.
    for (int i = 0; i < 500 && !korvex::devtools::IsPortFree(kPort); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

// The whole program: window offscreen, the sample data service, and a headless browser started
// through the "1 初始化浏览器" button on the test's own DevTools port.
class CommentCollectionTest : public korvex::test::WorkflowFixture {
protected:
    static void SetUpTestSuite() { EndBrowser(); }

    void SetUp() override
    {
        setenv("KORVEX_DEVTOOLS_PORT", std::to_string(kPort).c_str(), 1);
        setenv("KORVEX_BROWSER_ARGS",
               "--headless=new --disable-gpu --disable-background-networking --disable-component-update --disable-sync", 1);
        WorkflowFixture::SetUp();
        auto settings = service.Settings();
        settings.commentsPerPage = 6;
        service.SetSettings(settings);
        Find<QLineEdit>("编辑框_谷歌浏览器")->setText(QStringLiteral("/usr/bin/chromium"));
        QTest::mouseClick(Find<QPushButton>("按钮1"), Qt::LeftButton);
        ASSERT_TRUE(state.browserReady);
        ASSERT_TRUE(Find<QPushButton>("按钮1")->isEnabled());
    }

    // Every test gets a browser of its own: one left on a page that is still loading would keep
    // the next initialisation waiting for it.
    void TearDown() override
    {
        WorkflowFixture::TearDown();
        EndBrowser();
        unsetenv("KORVEX_BROWSER_ARGS");
        unsetenv("KORVEX_DEVTOOLS_PORT");
    }

    // Every profile page is held back for ten minutes: a region lookup then waits until stopped.
    void HoldProfilePages()
    {
        auto settings = service.Settings();
        settings.mode = FailureMode::Slow;
        settings.scope = FailureScope::Profile;
        settings.delayMs = 600'000;
        service.SetSettings(settings);
    }

    // Adds a video row as the import would and returns its number.
    int AddVideo(const std::string& id)
    {
        auto* list = window->VideoList();
        const int row = list->InsertRow();
        list->SetCell(row, 0, QString::number(list->RowCount()));
        list->SetCell(row, 2, QString::fromStdString(id));
        list->SetCell(row, 3, Utf8("导入完成"));
        return row;
    }

    void DoubleClick(int row)
    {
        auto* list = window->VideoList();
        const QRect area = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, area.center());
    }

    bool WaitForCollection(korvex::platform::WorkerHandle worker, std::chrono::seconds bound = std::chrono::seconds(180))
    {
        return PumpUntil([&] { return !korvex::platform::IsWorkerRunning(worker); }, bound);
    }

    std::vector<RecordedRequest> CommentRequests()
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : service.Requests())
            if (request.path == "/api.php" && request.query.count("type") && request.query.at("type") == "comment")
                found.push_back(request);
        return found;
    }

    QStringList CommentRow(int row)
    {
        QStringList cells;
        for (int column = 0; column < 7; ++column)
            cells << window->CommentList()->Cell(row, column);
        return cells;
    }

    QString ExpectedRegion(const QString& secUid)
    {
        return QString::fromStdString(korvex::sampleservice::RegionFor(secUid.toStdString()));
    }
};

TEST_F(CommentCollectionTest, OnePageOfCommentsWithTheirRegionsThenExported)
{
    const int row = AddVideo("7001");
    Find<QLineEdit>("编辑框_评论页数")->setText("1");
    DoubleClick(row);
    ASSERT_TRUE(PumpUntil([&] { return window->VideoList()->Cell(row, 3) == Utf8("采集中..."); }));
    EXPECT_EQ(state.collectingRow.load(), row);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    EXPECT_EQ(window->VideoList()->Cell(row, 3), Utf8("评论采集完成"));

    const auto requests = CommentRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query.at("aweme_id"), "7001");
    EXPECT_EQ(requests[0].query.at("cursor"), "0");

    const auto comments = korvex::sampleservice::VideoComments("7001");
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    int withoutRegion = 0;
    for (int i = 0; i < 6; ++i) {
        const QStringList cells = CommentRow(i);
        EXPECT_EQ(cells[0], QString::number(i + 1));
        EXPECT_EQ(cells[1], QString::fromStdString(comments[i].hasUser ? comments[i].nickname.value_or("") : ""));
        EXPECT_EQ(cells[2], QString::fromStdString(comments[i].hasUser ? comments[i].uid.value_or("") : ""));
        EXPECT_EQ(cells[4], QString::fromStdString(comments[i].hasUser ? comments[i].secUid.value_or("") : ""));
        EXPECT_EQ(cells[3], ExpectedRegion(cells[4])) << i;
        EXPECT_EQ(cells[5], QString::fromStdString(comments[i].text.value_or("")));
        withoutRegion += cells[3].isEmpty() ? 1 : 0;
    }
    EXPECT_GE(withoutRegion, 1);
    EXPECT_EQ(CommentRow(0)[3].left(5), Utf8("IP属地："));

    dialogs.fileToSave = runDirectory.filePath("comments.xlsx");
    QTest::mouseClick(Find<QPushButton>("按钮4"), Qt::LeftButton);
    const auto sheets = korvex::app::testing::ReadWorkbook(dialogs.fileToSave.toStdString());
    ASSERT_EQ(sheets.size(), 1u);
    const auto values = korvex::app::testing::Values(sheets.front());
    ASSERT_EQ(values.size(), 7u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[i + 1][3], CommentRow(i)[3].toStdString());
}

TEST_F(CommentCollectionTest, NoPagesMeansNoRequestAndTheVideoIsDoneAtOnce)
{
    for (const char* pages : {"0", "abc"}) {
        const int row = AddVideo("7002");
        Find<QLineEdit>("编辑框_评论页数")->setText(Utf8(pages));
        DoubleClick(row);
        ASSERT_TRUE(WaitForCollection(state.commentWorker));
        EXPECT_EQ(window->VideoList()->Cell(row, 3), Utf8("评论采集完成")) << pages;
    }
    EXPECT_TRUE(CommentRequests().empty());
    EXPECT_EQ(window->CommentList()->RowCount(), 0);
}

TEST_F(CommentCollectionTest, TheRowShowsWhoCommentedWhileTheRegionIsLookedUpAndStopEndsItPromptly)
{
    HoldProfilePages();

    const int row = AddVideo("7003");
    DoubleClick(row);
    ASSERT_TRUE(PumpUntil([&] { return window->CommentList()->RowCount() == 1; }));
    const auto comments = korvex::sampleservice::VideoComments("7003");
    const QStringList cells = CommentRow(0);
    EXPECT_EQ(cells[0], "1");
    EXPECT_EQ(cells[1], QString::fromStdString(comments[0].nickname.value_or("")));
    EXPECT_EQ(cells[2], QString::fromStdString(comments[0].uid.value_or("")));
    EXPECT_EQ(cells[4], "");

    // The profile page is held back for ten minutes; the stop must not wait for it.
    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    EXPECT_EQ(window->VideoList()->Cell(row, 3), Utf8("评论采集完成"));
    ASSERT_TRUE(WaitForCollection(state.commentWorker, std::chrono::seconds(30)));
    EXPECT_EQ(window->CommentList()->RowCount(), 1);
    EXPECT_EQ(window->CommentList()->Cell(0, 1), cells[1]);
}

TEST_F(CommentCollectionTest, StopAfterTheListWasClearedAndRefilledLeavesTheNewVideoAlone)
{
    HoldProfilePages();

    const int row = AddVideo("7007");
    DoubleClick(row);
    // The worker now waits for a profile page that is held back; nothing else touches the list.
    ASSERT_TRUE(PumpUntil([&] { return window->CommentList()->RowCount() == 1; }));
    dialogs.answers = {korvex::platform::MessageAnswer::Ok};
    QTest::mouseClick(Find<QPushButton>("按钮6"), Qt::LeftButton);
    ASSERT_EQ(window->VideoList()->RowCount(), 0);
    // The new video takes the collected video's row number.
    ASSERT_EQ(AddVideo("7008"), row);

    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    ASSERT_TRUE(WaitForCollection(state.commentWorker, std::chrono::seconds(30)));
    EXPECT_EQ(window->VideoList()->Cell(row, 3), Utf8("导入完成"));
}

TEST_F(CommentCollectionTest, TwoCollectionsTakeTurnsOnThePageAndEachRowGetsItsOwnRegion)
{
    auto settings = service.Settings();
    settings.commentsPerPage = 3;
    service.SetSettings(settings);
    const int first = AddVideo("7004");
    const int second = AddVideo("7005");
    DoubleClick(first);
    const auto firstWorker = state.commentWorker;
    ASSERT_TRUE(PumpUntil([&] { return window->CommentList()->RowCount() >= 1; }));
    DoubleClick(second);
    const auto secondWorker = state.commentWorker;
    ASSERT_NE(firstWorker, secondWorker);
    ASSERT_TRUE(WaitForCollection(firstWorker));
    ASSERT_TRUE(WaitForCollection(secondWorker));

    EXPECT_EQ(window->VideoList()->Cell(first, 3), Utf8("评论采集完成"));
    EXPECT_EQ(window->VideoList()->Cell(second, 3), Utf8("评论采集完成"));
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    std::map<std::string, int> commenters;
    for (int i = 0; i < 6; ++i) {
        const QStringList cells = CommentRow(i);
        EXPECT_FALSE(cells[4].isEmpty()) << i;
        EXPECT_EQ(cells[3], ExpectedRegion(cells[4])) << i;
        ++commenters[cells[4].toStdString()];
    }
    EXPECT_EQ(commenters.size(), 6u);
}

TEST_F(CommentCollectionTest, ABrowserKilledMidwayLeavesEmptyRegionsAndTheCollectionFinishes)
{
    auto settings = service.Settings();
    settings.commentsPerPage = 3;
    service.SetSettings(settings);
    const int row = AddVideo("7006");
    DoubleClick(row);
    ASSERT_TRUE(PumpUntil([&] { return !window->CommentList()->Cell(0, 4).isEmpty(); }));
    EndBrowser();
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    EXPECT_EQ(window->VideoList()->Cell(row, 3), Utf8("评论采集完成"));
    ASSERT_EQ(window->CommentList()->RowCount(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(window->CommentList()->Cell(i, 3), "") << i;
        EXPECT_FALSE(window->CommentList()->Cell(i, 5).isEmpty() && window->CommentList()->Cell(i, 1).isEmpty()) << i;
    }
}
