/*
 * Checks the main window by itself: its controls and columns, which clicks it lets through, and
 * how the browser path box is filled at start. No workflows are connected here, so the tests count
 * the window's signals with lambdas and read the fixture's dialogs for what the user was told.
 * They set fields of the shared state, such as browserReady and collectingRow, directly to open
 * the gates in front of those signals. The path tests also depend on the event loop, since the
 * search for a browser ends after the call that starts it.
 */
#include "WindowFixture.h"
#include "app/BrowserSetup.h"
#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "tests/support/TempFolder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using korvex::app::ReportList;
using korvex::test::Utf8;
using korvex::test::WindowFixture;

namespace {

// Buttons, radio buttons and check boxes share the QAbstractButton branch. A control of another
// kind, such as a report list, gives an empty string, which is what the table of controls expects
// for both lists.
QString TextOf(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    return {};
}

QStringList Headers(ReportList* list)
{
    QStringList headers;
    for (int i = 0; i < list->ColumnCount(); ++i)
        headers << list->HeaderText(i);
    return headers;
}

// A row below 0 means a place without a row: a single point 10 pixels above the bottom of the
// viewport. That holds while the list is too short to reach it, so callers keep it to one row at
// most. Show the window first, so that the list is laid out before its rectangles are used.
void DoubleClickRow(ReportList* list, int row)
{
    const QRect area = row >= 0 ? list->RowRect(row)
                                : QRect(QPoint(5, list->viewport()->height() - 10), QSize(1, 1));
    // A plain click comes first, as it does when a user double-clicks.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, area.center());
}

}  // namespace

class MainWindowTest : public WindowFixture {};

TEST_F(MainWindowTest, EveryControlExistsUnderItsNameWithItsTextAndPlace)
{
    EXPECT_EQ(window->windowTitle(), Utf8("【Korvex】抖音视频用户评论采集v1.0"));
    EXPECT_EQ(window->geometry().size(), QSize(1080, 660));

    // Geometry is relative to the direct parent, which is why the parent is checked as well. 按钮4
    // at (296, 112) in 分组框4 at (640, 48), for example, lies at (936, 160) in the window. Moving a
    // group box therefore changes one entry here and leaves those of its children alone.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry;
        const char* text;
    } controls[] = {
        {"标签1", "MainWindow", {4, 8, 96, 24}, "谷歌浏览器路径："},
        {"编辑框_谷歌浏览器", "MainWindow", {100, 8, 664, 24}, ""},
        {"按钮3", "MainWindow", {769, 7, 40, 24}, "获取"},
        {"按钮1", "MainWindow", {819, 8, 128, 24}, "1 初始化浏览器"},
        {"分组框1", "MainWindow", {3, 48, 621, 144}, "搜索关键词：（一行一个） "},
        {"单选框1", "分组框1", {269, 120, 80, 24}, "按关键词"},
        {"单选框2", "分组框1", {352, 120, 80, 24}, "按区域搜"},
        {"标签4", "分组框1", {445, 8, 168, 20}, "每翻1页10条内容 -1"},
        {"标签2", "分组框1", {445, 32, 96, 24}, "关键词获取页数："},
        {"编辑框_视频页数", "分组框1", {549, 32, 48, 24}, "1"},
        {"标签3", "分组框1", {445, 64, 96, 24}, "视频评论页数："},
        {"编辑框_评论页数", "分组框1", {549, 64, 48, 24}, "1"},
        {"按钮_开始", "分组框1", {504, 104, 101, 24}, "获取视频列表"},
        {"按钮9", "分组框1", {197, 120, 64, 24}, "官方Q群"},
        {"分组框2", "MainWindow", {4, 200, 428, 432}, "视频列表"},
        {"按钮2", "分组框2", {249, 9, 96, 20}, "导入视频ID"},
        {"按钮6", "分组框2", {360, 7, 64, 24}, "清空列表"},
        {"超级列表框1", "分组框2", {5, 32, 415, 400}, ""},
        {"分组框3", "MainWindow", {440, 200, 624, 432}, "评论列表"},
        {"按钮7", "分组框3", {408, 8, 130, 24}, "停止采集评论"},
        {"按钮5", "分组框3", {552, 8, 64, 24}, "清空列表"},
        {"用户列表", "分组框3", {8, 32, 616, 400}, ""},
        {"分组框4", "MainWindow", {640, 48, 416, 144}, "导出设置"},
        {"标签5", "分组框4", {16, 19, 184, 24}, "导出关键词（一行一个）"},
        {"选择框1", "分组框4", {232, 24, 160, 24}, "根据评论内容导出"},
        {"选择框2", "分组框4", {232, 56, 112, 24}, "根据地区导出"},
        {"标签6", "分组框4", {232, 88, 168, 20}, "不选择以上内容则全部导出"},
        {"按钮4", "分组框4", {296, 112, 96, 24}, "导出"},
    };
    for (const auto& c : controls) {
        auto* control = Find<QWidget>(c.name);
        // Stops the test here, as the checks below dereference the control.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->parentWidget()->objectName(), Utf8(c.parent)) << c.name;
        EXPECT_EQ(control->geometry(), c.geometry) << c.name;
        EXPECT_EQ(TextOf(control), Utf8(c.text)) << c.name;
    }
    // The two multi-line boxes are checked apart from the table because TextOf does not read a
    // QPlainTextEdit.
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_搜索关键词")->geometry(), QRect(13, 24, 424, 96));
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_搜索关键词")->toPlainText(), Utf8(korvex::app::kVendorNotice));
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_导出关键词")->geometry(), QRect(16, 48, 200, 88));
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框_导出关键词")->toPlainText(), QString());
}

TEST_F(MainWindowTest, BothListsHaveTheirColumns)
{
    auto* videos = Find<ReportList>("超级列表框1");
    auto* comments = Find<ReportList>("用户列表");
    ASSERT_TRUE(videos && comments);
    EXPECT_EQ(Headers(videos), (QStringList{"序号", "视频名", "ID", "状态", "时间"}));
    // Headers asks for ColumnCount, so an eighth column would fail here. The video's ID that
    // JournalWindowTest reads at index 7 of a comment row is thus not a column the user sees.
    EXPECT_EQ(Headers(comments), (QStringList{"序号", "用户", "UID", "地区", "sec_uid", "内容", "时间"}));
    // These add up to 540, more than the list's width of 415: the columns keep their own widths
    // and are not fitted to the list.
    const int videoWidths[] = {50, 100, 155, 100, 135};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(videos->columnWidth(i), videoWidths[i]);
    const int commentWidths[] = {50, 100, 50, 95, 160, 150, 135};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(comments->columnWidth(i), commentWidths[i]);
    // The mask looks at the horizontal flag alone, so a vertical alignment set beside it does not
    // matter.
    EXPECT_TRUE(videos->HeaderAlignment(3) & Qt::AlignHCenter);
    EXPECT_TRUE(comments->HeaderAlignment(4) & Qt::AlignHCenter);
    EXPECT_TRUE(comments->HeaderAlignment(5) & Qt::AlignLeft);
}

TEST_F(MainWindowTest, StartBeforeInitialisationOnlyShowsTheInformation)
{
    int searches = 0;
    // The signal is the window's way out to a search. A count of 0 shows that the click was
    // stopped in the window itself, before any workflow could act on it.
    QObject::connect(window.get(), &korvex::app::MainWindow::StartSearchClicked, [&] { ++searches; });
    auto* start = Find<QPushButton>("按钮_开始");
    QTest::mouseClick(start, Qt::LeftButton);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("请先进行浏览器初始化后再开始。"));
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Information);
    EXPECT_EQ(start->text(), Utf8("获取视频列表"));
    EXPECT_EQ(searches, 0);
    EXPECT_FALSE(state.searchWorker);
}

TEST_F(MainWindowTest, DoubleClickOnARowBeforeInitialisationOnlyShowsTheInformation)
{
    window->show();
    auto* videos = Find<ReportList>("超级列表框1");
    const int row = videos->InsertRow();
    videos->SetCell(row, 2, QStringLiteral("7001"));
    int requests = 0;
    QObject::connect(window.get(), &korvex::app::MainWindow::CollectCommentsRequested, [&] { ++requests; });

    DoubleClickRow(videos, row);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("请先进行浏览器初始化后再开始。"));
    EXPECT_EQ(requests, 0);

    // The same row in the same window now gets through. The message count stays at 1 because the
    // second double-click adds a request and no further message.
    state.browserReady = true;
    DoubleClickRow(videos, row);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(requests, 1);
}

TEST_F(MainWindowTest, DoubleClickWhereThereIsNoRowDoesNothing)
{
    window->show();
    auto* videos = Find<ReportList>("超级列表框1");
    int requests = 0;
    QObject::connect(window.get(), &korvex::app::MainWindow::CollectCommentsRequested, [&] { ++requests; });
    // Tried first with an empty list and no browser: not even the request to initialise may
    // appear. The second try has a browser and one row, so the place clicked is all that can hold
    // the request back.
    DoubleClickRow(videos, -1);
    state.browserReady = true;
    videos->InsertRow();
    DoubleClickRow(videos, -1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(requests, 0);
}

TEST_F(MainWindowTest, StopCommentsBeforeAnyCollectionDoesNothing)
{
    int stops = 0;
    QObject::connect(window.get(), &korvex::app::MainWindow::StopCommentsClicked, [&] { ++stops; });
    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    EXPECT_EQ(stops, 0);
    // Row 0 is the first row of the list, so a collection there must count as running; zero cannot
    // mean that there is none.
    state.collectingRow = 0;
    QTest::mouseClick(Find<QPushButton>("按钮7"), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
}

TEST_F(MainWindowTest, CommunityButtonOpensThePageInTheDefaultBrowser)
{
    QTest::mouseClick(Find<QPushButton>("按钮9"), Qt::LeftButton);
    // The address goes through the fixture's dialogs, which record it for this check.
    EXPECT_EQ(dialogs.openedAddresses, QStringList{Utf8(korvex::app::kCommunityPageAddress)});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, AtStartAnEmptyPathBoxGetsTheBrowserThatFindFinds)
{
    korvex::test::TempFolder machine;
    const std::filesystem::path browser = machine.Write("opt/chromium/chrome", "#!/bin/sh\n", true);
    korvex::devtools::ChromeSearchRoots withBrowser;
    // The first place does not exist in the temporary folder, so the search has to pass over it
    // and take the second.
    withBrowser.knownPlaces = {machine.Path() / "usr/bin/chromium", browser};
    const korvex::devtools::ChromeSearchRoots withoutBrowser;

    const struct {
        const char* what;
        const korvex::devtools::ChromeSearchRoots& roots;
        QString path;
    } starts[] = {
        {"a browser is installed", withBrowser, QString::fromStdString(browser.string())},
        {"no browser is installed", withoutBrowser, QString()},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        // Each case gets a newly opened window, so the path found in the first is not already in
        // the box for the second.
        OpenWindow();
        korvex::app::FillEmptyBrowserPath(*window, start.roots);
        // The button is disabled before the call returns and enabled again once events are pumped.
        // Its state therefore tells whether a search is running, which the two tests below rely on
        // too.
        EXPECT_FALSE(Find<QPushButton>("按钮3")->isEnabled()) << "searching";
        ASSERT_TRUE(korvex::test::PumpUntil([&] { return Find<QPushButton>("按钮3")->isEnabled(); }));
        EXPECT_EQ(Find<QLineEdit>("编辑框_谷歌浏览器")->text(), start.path);
    }
}

TEST_F(MainWindowTest, AtStartAPathTheUserKeptStays)
{
    korvex::test::TempFolder machine;
    korvex::devtools::ChromeSearchRoots withBrowser;
    withBrowser.knownPlaces = {machine.Write("opt/chromium/chrome", "#!/bin/sh\n", true)};
    Find<QLineEdit>("编辑框_谷歌浏览器")->setText(QStringLiteral("/opt/mine/chrome"));
    // The path has to survive the restart by way of the window's own saving and loading.
    Restart();
    korvex::app::FillEmptyBrowserPath(*window, withBrowser);
    // Checked without pumping: a search would have disabled the button by now, so none was
    // started.
    EXPECT_TRUE(Find<QPushButton>("按钮3")->isEnabled()) << "nothing to search for";
    EXPECT_EQ(Find<QLineEdit>("编辑框_谷歌浏览器")->text(), QStringLiteral("/opt/mine/chrome"));
}

// A path typed while the search at start runs is the user's: the search's find does not replace it.
TEST_F(MainWindowTest, APathTypedDuringTheSearchAtStartStays)
{
    korvex::test::TempFolder machine;
    korvex::devtools::ChromeSearchRoots withBrowser;
    withBrowser.knownPlaces = {machine.Write("opt/chromium/chrome", "#!/bin/sh\n", true)};
    korvex::app::FillEmptyBrowserPath(*window, withBrowser);
    // Typed after the search began but before its result is handled, so the box was empty at the
    // start and is filled at the end.
    Find<QLineEdit>("编辑框_谷歌浏览器")->setText(QStringLiteral("/opt/mine/chrome"));
    // Waiting for the end matters: without it the check below would pass before the search had a
    // chance to overwrite the text.
    ASSERT_TRUE(korvex::test::PumpUntil([&] { return Find<QPushButton>("按钮3")->isEnabled(); }));
    EXPECT_EQ(Find<QLineEdit>("编辑框_谷歌浏览器")->text(), QStringLiteral("/opt/mine/chrome"));
}
