#include "UtcText.h"
#include "WorkflowFixture.h"
#include "app/ProgressStatusLine.h"
#include "app/ReportList.h"
#include "tests/app/workbook/WorkbookReader.h"
#include "tests/support/BrowserOnPort.h"
#include "tests/support/UnusedPort.h"
#include "tools/sampleservice/SampleData.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <map>

using korvex::app::ReportList;
using korvex::sampleservice::FailureMode;
using korvex::sampleservice::FailureScope;
using korvex::sampleservice::RecordedRequest;
using korvex::test::PumpUntil;
using korvex::test::Utf8;
using korvex::test::UtcText;

namespace {

// A free port of this test run's own: the program's default port may belong to a user's browser.
const int kPort = korvex::test::UnusedPort();

// Ends the browser listening on the DevTools port, and its whole session.
void EndBrowser()
{
    korvex::test::EndBrowserOnPort(kPort);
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
        ASSERT_TRUE(ClickAndWait("按钮1"));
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
        const QRect area = list->RowRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, area.center());
    }

    // As a mouse sends it, with Ctrl held: the first press selects the row, the second clears the
    // selection again, then comes the double-click.
    void CtrlDoubleClick(int row)
    {
        auto* list = window->VideoList();
        const QPoint at = list->RowRect(row).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }

    // `count` comment requests (every one when negative) get `mode` after the first `passFirst`.
    void FailCommentRequests(FailureMode mode, int passFirst, int count)
    {
        auto settings = service.Settings();
        settings.mode = mode;
        settings.scope = FailureScope::Api;
        settings.passFirst = passFirst;
        settings.remaining = count;
        service.SetSettings(settings);
    }

    void SetCommentsPerPage(int count)
    {
        auto settings = service.Settings();
        settings.commentsPerPage = count;
        service.SetSettings(settings);
    }

    QString Status(int row) { return window->VideoList()->Cell(row, 3); }

    std::vector<std::string> Cursors()
    {
        std::vector<std::string> cursors;
        for (const RecordedRequest& request : CommentRequests())
            cursors.push_back(request.query.at("cursor"));
        return cursors;
    }

    // The cells a comment's row must show once it is complete.
    QStringList ExpectedRow(int number, const korvex::sampleservice::SampleComment& comment)
    {
        const QString secUid = QString::fromStdString(comment.hasUser ? comment.secUid.value_or("") : "");
        return {QString::number(number),
                QString::fromStdString(comment.hasUser ? comment.nickname.value_or("") : ""),
                QString::fromStdString(comment.hasUser ? comment.uid.value_or("") : ""),
                ExpectedRegion(secUid),
                secUid,
                QString::fromStdString(comment.text.value_or("")),
                comment.createTime ? UtcText(*comment.createTime) : QString()};
    }

    bool WaitForCollection(korvex::platform::WorkerHandle worker, std::chrono::seconds bound = std::chrono::seconds(180))
    {
        return korvex::test::WaitForWorker(worker, bound);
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
    int withoutTime = 0;
    for (int i = 0; i < 6; ++i) {
        const QStringList cells = CommentRow(i);
        EXPECT_EQ(cells, ExpectedRow(i + 1, comments[i])) << i;
        withoutRegion += cells[3].isEmpty() ? 1 : 0;
        withoutTime += cells[6].isEmpty() ? 1 : 0;
    }
    EXPECT_GE(withoutRegion, 1);
    // The sixth comment has no create_time: an empty cell, not a made-up date.
    EXPECT_EQ(withoutTime, 1);
    EXPECT_EQ(CommentRow(0)[3].left(5), Utf8("IP属地："));
    EXPECT_EQ(CommentRow(0)[6], UtcText(*comments[0].createTime));
    EXPECT_TRUE(dialogs.messages.empty());

    dialogs.fileToSave = runDirectory.filePath("comments.xlsx");
    ASSERT_TRUE(ClickAndWait("按钮4"));
    const auto sheets = korvex::app::testing::ReadWorkbook(dialogs.fileToSave.toStdString());
    ASSERT_EQ(sheets.size(), 2u);
    const auto values = korvex::app::testing::Values(sheets.front());
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].back(), "视频ID");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(values[i + 1][3], CommentRow(i)[3].toStdString());
        EXPECT_EQ(values[i + 1][7], "7001") << "the video the comment was collected from";
    }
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
    // The row it was filling gets every cell already known; only the region stays empty.
    QStringList expected = ExpectedRow(1, comments[0]);
    expected[3] = QString();
    EXPECT_TRUE(PumpUntil([&] { return CommentRow(0) == expected; }, std::chrono::seconds(10)))
        << CommentRow(0).join('|').toStdString();
    EXPECT_EQ(window->CommentList()->RowCount(), 1);
    EXPECT_EQ(window->VideoList()->Cell(row, 3), Utf8("评论采集完成"));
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

TEST_F(CommentCollectionTest, ASecondVideoWaitsInTheQueueAndIsCollectedWhenTheFirstHasEnded)
{
    SetCommentsPerPage(3);
    const int first = AddVideo("7004");
    const int second = AddVideo("7005");
    DoubleClick(first);
    const auto firstWorker = state.commentWorker;
    ASSERT_TRUE(PumpUntil([&] { return window->CommentList()->RowCount() >= 1; }));
    DoubleClick(second);
    EXPECT_EQ(Status(second), Utf8("排队中..."));
    EXPECT_EQ(state.commentWorker, firstWorker) << "no second collection beside the first";
    ASSERT_TRUE(WaitForCollection(firstWorker));
    ASSERT_TRUE(PumpUntil([&] { return Status(second) == Utf8("评论采集完成"); }, std::chrono::seconds(180)));
    EXPECT_EQ(Status(first), Utf8("评论采集完成"));

    // The first video's comments, then the second's: one after the other, never interleaved.
    const auto firstComments = korvex::sampleservice::VideoComments("7004");
    const auto secondComments = korvex::sampleservice::VideoComments("7005");
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CommentRow(i), ExpectedRow(i + 1, firstComments[i])) << i;
        EXPECT_EQ(CommentRow(i + 3), ExpectedRow(i + 4, secondComments[i])) << i;
        // Each row keeps the id of its own video for the export, unseen.
        EXPECT_EQ(window->CommentList()->CellText(i, 7), "7004") << i;
        EXPECT_EQ(window->CommentList()->CellText(i + 3, 7), "7005") << i;
    }
    const auto requests = CommentRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.at("aweme_id"), "7004");
    EXPECT_EQ(requests[1].query.at("aweme_id"), "7005");
}

TEST_F(CommentCollectionTest, StopEndsTheRunningCollectionAndEmptiesTheQueue)
{
    HoldProfilePages();
    const int running = AddVideo("7011");
    const int searched = AddVideo("7012");
    window->VideoList()->SetCell(searched, 3, Utf8("采集完成"));
    const int imported = AddVideo("7013");
    DoubleClick(running);
    ASSERT_TRUE(PumpUntil([&] { return window->CommentList()->RowCount() == 1; }));
    DoubleClick(searched);
    DoubleClick(imported);
    // A video already waiting is not queued twice.
    DoubleClick(searched);
    EXPECT_EQ(Status(searched), Utf8("排队中..."));
    EXPECT_EQ(Status(imported), Utf8("排队中..."));

    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    EXPECT_EQ(Status(running), Utf8("评论采集完成"));
    EXPECT_EQ(Status(searched), Utf8("采集完成"));
    EXPECT_EQ(Status(imported), Utf8("导入完成"));
    ASSERT_TRUE(WaitForCollection(state.commentWorker, std::chrono::seconds(30)));
    // The stopped worker's end starts nothing that was queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(CommentRequests().size(), 1u);
    EXPECT_EQ(Status(searched), Utf8("采集完成"));
    EXPECT_EQ(Status(imported), Utf8("导入完成"));
}

// A Ctrl+double-click clears the selection: the row it landed on is still the one collected, and
// the stop reaches that collection.
TEST_F(CommentCollectionTest, CtrlDoubleClickCollectsTheRowItLandedOnAndStopEndsIt)
{
    HoldProfilePages();
    AddVideo("7020");
    const int row = AddVideo("7021");
    CtrlDoubleClick(row);
    ASSERT_EQ(window->VideoList()->CurrentRow(), -1);
    ASSERT_TRUE(PumpUntil([&] { return CommentRequests().size() == 1; }));
    EXPECT_EQ(CommentRequests()[0].query.at("aweme_id"), "7021");
    EXPECT_EQ(Status(row), Utf8("采集中..."));
    EXPECT_EQ(state.collectingRow.load(), row);

    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    EXPECT_EQ(Status(row), Utf8("评论采集完成"));
    ASSERT_TRUE(WaitForCollection(state.commentWorker, std::chrono::seconds(30)));
}

TEST_F(CommentCollectionTest, AFailedMiddlePageIsAskedAgainWithItsCursorSoNoRowRepeatsOrGoesMissing)
{
    SetCommentsPerPage(2);
    FailCommentRequests(FailureMode::Error, 1, 1);
    const int row = AddVideo("7030");
    Find<QLineEdit>("编辑框_评论页数")->setText("3");
    DoubleClick(row);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "2", "2", "4"}));
    const auto comments = korvex::sampleservice::VideoComments("7030");
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CommentRow(i), ExpectedRow(i + 1, comments[i])) << i;
    EXPECT_EQ(Status(row), Utf8("评论采集完成"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CommentCollectionTest, APageThatFailsEveryTryEndsTheCollectionAsFailedAndSaysWhy)
{
    SetCommentsPerPage(2);
    FailCommentRequests(FailureMode::Error, 1, -1);
    const int row = AddVideo("7031");
    Find<QLineEdit>("编辑框_评论页数")->setText("3");
    DoubleClick(row);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "2", "2", "2"}));
    EXPECT_EQ(window->CommentList()->RowCount(), 2);
    EXPECT_EQ(Status(row), Utf8("评论采集失败"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString text = dialogs.messages[0].text;
    EXPECT_TRUE(text.startsWith(Utf8("部分页面获取失败："))) << text.toStdString();
    EXPECT_TRUE(text.contains("7031") && text.contains("HTTP 500")) << text.toStdString();

    // A stop afterwards does not turn the failure into success.
    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    EXPECT_EQ(Status(row), Utf8("评论采集失败"));
}

// The browser is killed during a collection: the user is told once, the remaining lookups are
// skipped (regions empty, each comment no slower than its pause), and initialising again brings
// the lookups back.
TEST_F(CommentCollectionTest, ABrowserKilledMidwayIsNoticedOnceAndInitialisingAgainRestoresLookups)
{
    SetCommentsPerPage(6);
    const int row = AddVideo("7006");
    DoubleClick(row);
    ASSERT_TRUE(PumpUntil([&] { return !window->CommentList()->Cell(0, 4).isEmpty(); }));
    EndBrowser();
    // Five comments are left; with a lookup costing ten seconds or more each this would not end in time.
    ASSERT_TRUE(WaitForCollection(state.commentWorker, std::chrono::seconds(40)));
    EXPECT_EQ(Status(row), Utf8("评论采集完成"));
    ASSERT_EQ(window->CommentList()->RowCount(), 6);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(window->CommentList()->Cell(i, 3), "") << i;
        EXPECT_EQ(window->CommentList()->Cell(i, 0), QString::number(i + 1)) << i;
    }
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.messages.empty(); }, std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              Utf8("浏览器已关闭或无响应：本次采集其余评论的地区不再查询，请重新点击“1 初始化浏览器”"));
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Warning);

    ASSERT_TRUE(ClickAndWait("按钮1"));
    ASSERT_TRUE(state.browserReady);
    SetCommentsPerPage(1);
    const int again = AddVideo("7007");
    DoubleClick(again);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    const auto comments = korvex::sampleservice::VideoComments("7007");
    EXPECT_EQ(CommentRow(6), ExpectedRow(7, comments[0]));
    EXPECT_FALSE(CommentRow(6)[3].isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Profile pages that fail leave their rows' regions unknown and say so, once, while the collection
// goes on; collecting the video again fills those rows in without a second row, and the comment
// list's "重新查询失败的地区" looks the failed ones up again on a worker.
TEST_F(CommentCollectionTest, FailedRegionsAreToldAndFilledInAgainWithoutASecondRow)
{
    SetCommentsPerPage(4);
    const auto failProfiles = [&] {
        auto settings = service.Settings();
        settings.scope = FailureScope::Profile;
        settings.mode = FailureMode::Error;
        settings.errorStatus = 404;
        settings.remaining = 4;
        service.SetSettings(settings);
    };
    auto* statusLine = Find<korvex::app::ProgressStatusLine>("状态栏");
    EXPECT_TRUE(statusLine->FullText().endsWith(Utf8("浏览器已就绪，端口 %1").arg(kPort)))
        << statusLine->FullText().toStdString();
    const auto comments = korvex::sampleservice::VideoComments("7001");
    failProfiles();
    const int row = AddVideo("7001");
    DoubleClick(row);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    ASSERT_EQ(window->CommentList()->RowCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CommentRow(i)[3], "") << i;
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.messages.empty(); }, std::chrono::seconds(10)));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(Utf8("连续 3 个评论者的主页没有读出地区（主页返回 HTTP 404）")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return statusLine->FullText().contains(Utf8("地区 0/4 · 失败 4")); }))
        << statusLine->FullText().toStdString();

    // Collected again with the pages back: the same four rows, now complete.
    DoubleClick(row);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    ASSERT_EQ(window->CommentList()->RowCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CommentRow(i), ExpectedRow(i + 1, comments[i])) << i;
    EXPECT_TRUE(state.failedRegions.Empty());

    failProfiles();
    const int second = AddVideo("7002");
    DoubleClick(second);
    ASSERT_TRUE(WaitForCollection(state.commentWorker));
    ASSERT_EQ(window->CommentList()->RowCount(), 8);
    EXPECT_FALSE(state.failedRegions.Empty());

    ReportList* list = window->CommentList();
    emit list->customContextMenuRequested(list->RowRect(5).center());
    auto* menu = list->findChild<QMenu*>(QStringLiteral("评论列表菜单"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* retry = menu->actions().front();
    EXPECT_EQ(retry->text(), Utf8("重新查询失败的地区"));
    ASSERT_TRUE(retry->isEnabled());
    retry->trigger();
    menu->close();
    EXPECT_TRUE(state.regionRetryRunning);
    ASSERT_TRUE(WaitForCollection(state.regionRetryWorker));
    ASSERT_TRUE(PumpUntil([&] { return !state.regionRetryRunning; }, std::chrono::seconds(10)));
    const auto secondComments = korvex::sampleservice::VideoComments("7002");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CommentRow(4 + i), ExpectedRow(5 + i, secondComments[i])) << i;
    EXPECT_TRUE(state.failedRegions.Empty());
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[2].text, Utf8("重新查询了 4 个失败的地区，查到 4 个。"));
}
