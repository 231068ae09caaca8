#include "PumpUntil.h"
#include "WindowFixture.h"
#include "app/ProgressStatusLine.h"
#include "app/WindowTexts.h"

#include <QGroupBox>

using korvex::app::ProgressStatusLine;
using korvex::engine::CollectionEnd;
using korvex::engine::CollectionEndReason;
using korvex::engine::CollectionFigures;
using korvex::engine::Comment;
using korvex::engine::SearchFigures;
using korvex::test::PumpUntil;
using korvex::test::Utf8;

namespace {

CollectionFigures Figures(long long page, long long pages, long long onPage, long long commentOnPage,
                          long long comments, long long found)
{
    CollectionFigures figures;
    figures.page = page;
    figures.pages = pages;
    figures.commentsOnPage = onPage;
    figures.commentOnPage = commentOnPage;
    figures.comments = comments;
    figures.regionsLookedUp = comments;
    figures.regionsFound = found;
    return figures;
}

}  // namespace

// The line along the window's bottom and the window's title, fed as the workers feed them: the
// trackers in the window's state, written from another thread, read by the line's own timer.
class ProgressStatusLineTest : public korvex::test::WindowFixture {
protected:
    ProgressStatusLine* Line() { return Find<ProgressStatusLine>("状态栏"); }

    bool Shows(const char* text) { return Line()->FullText().contains(Utf8(text)); }

    // Two comments of page 1 of 2 (three on it) completed, one with a region, on a thread of its own.
    void CollectTwoComments()
    {
        std::thread([this] {
            auto& progress = state.collectionProgress;
            progress.CollectionStarted("7031", Figures(0, 2, 0, 0, 0, 0));
            progress.PageLoaded(Figures(1, 2, 3, 0, 0, 0));
            progress.CommentCompleted(Comment{}, Figures(1, 2, 3, 1, 1, 1));
            progress.CommentCompleted(Comment{}, Figures(1, 2, 3, 2, 2, 1));
        }).join();
    }
};

TEST_F(ProgressStatusLineTest, TheLineSitsBelowTheListsAcrossTheWindow)
{
    ProgressStatusLine* line = Line();
    ASSERT_NE(line, nullptr);
    window->show();
    for (const QSize size : {korvex::app::MainWindow::kFirstSize, QSize(1500, 950)}) {
        window->resize(size);
        const QRect placed(line->mapTo(window.get(), QPoint(0, 0)), line->size());
        for (const char* group : {"分组框2", "分组框3"}) {
            auto* box = Find<QGroupBox>(group);
            EXPECT_GT(placed.top(), box->mapTo(window.get(), QPoint(0, box->height())).y() - 1) << group;
        }
        EXPECT_TRUE(window->rect().contains(placed));
        EXPECT_GT(placed.width(), window->width() * 9 / 10);
    }
    EXPECT_TRUE(line->FullText().isEmpty()) << "nothing has run";
}

TEST_F(ProgressStatusLineTest, ARunningCollectionShowsItsFiguresAndTheTitleItsShortForm)
{
    CollectTwoComments();
    ASSERT_TRUE(PumpUntil([&] { return Shows("采集视频 7031 · 第 1/2 页 · 评论 2/6 · 地区 1/2 · 用时 "); }))
        << Line()->FullText().toStdString();
    EXPECT_TRUE(Shows("剩余约 ")) << Line()->FullText().toStdString();
    EXPECT_TRUE(window->windowTitle().startsWith(Utf8("采集中 2/6 · 剩余约 "))) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(Utf8(korvex::app::kMainWindowCaption)));

    state.collectionProgress.PageLost("数据服务返回 HTTP 500", Figures(2, 2, 0, 0, 3, 1));
    state.collectionProgress.CollectionEnded(CollectionEnd{CollectionEndReason::Failed, 2, "数据服务返回 HTTP 500"},
                                             Figures(2, 2, 0, 0, 3, 1));
    ASSERT_TRUE(PumpUntil([&] { return window->windowTitle() == Utf8(korvex::app::kMainWindowCaption); }));
    EXPECT_TRUE(Shows("视频 7031 采集失败 · 第 2/2 页 · 评论 3 · 地区 1/3")) << Line()->FullText().toStdString();
    EXPECT_TRUE(Shows("上次失败：视频 7031 第 2 页：数据服务返回 HTTP 500")) << Line()->FullText().toStdString();

    // The next collection is a run of its own: the failure before is no part of its line.
    CollectTwoComments();
    ASSERT_TRUE(PumpUntil([&] { return Shows("采集视频 7031 · 第 1/2 页 · 评论 2/6"); }));
    EXPECT_FALSE(Shows("上次失败")) << Line()->FullText().toStdString();
}

// A search and a collection at once: the line shows both, the title the collection; a line longer
// than the window is cut, and its tooltip holds it whole.
TEST_F(ProgressStatusLineTest, ASearchBesideTheCollectionIsShownToo)
{
    SearchFigures figures;
    figures.keywords = 2;
    figures.pages = 3;
    state.searchProgress.SearchStarted(figures);
    figures.keyword = 1;
    state.searchProgress.KeywordStarted("美食", figures);
    figures.page = 1;
    figures.videos = 4;
    state.searchProgress.VideoFound({}, figures);
    ASSERT_TRUE(PumpUntil([&] { return Shows("搜索“美食”（1/2） · 第 1/3 页 · 视频 4"); }));
    EXPECT_TRUE(window->windowTitle().startsWith(Utf8("搜索中 4 个视频 - ")));

    CollectTwoComments();
    state.collectionProgress.BrowserLost(Figures(1, 2, 3, 2, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return Shows("浏览器已关闭或无响应"); }));
    EXPECT_TRUE(Line()->FullText().startsWith(Utf8("采集视频 7031"))) << "the collection leads";
    EXPECT_TRUE(Shows("搜索“美食”"));
    EXPECT_TRUE(window->windowTitle().startsWith(Utf8("采集中 ")));

    state.collectionProgress.PageLost(std::string(300, 'x'), Figures(2, 2, 0, 0, 3, 1));
    ASSERT_TRUE(PumpUntil([&] { return Shows("xxxxxxxxxx"); }));
    EXPECT_LE(Line()->fontMetrics().horizontalAdvance(Line()->text()), Line()->contentsRect().width());
    EXPECT_TRUE(Line()->text().endsWith(QChar(0x2026))) << Line()->text().toStdString();
    EXPECT_EQ(Line()->toolTip(), Line()->FullText());
}

// A page tried again and a request waiting long are shown while they last, the time moving on; once
// ended the comments stand beside what the video shows.
TEST_F(ProgressStatusLineTest, ARetryALongWaitAndTheShownCommentCountAreShown)
{
    CollectTwoComments();
    korvex::engine::PageWait wait;
    wait.attempt = 2;
    wait.attempts = 3;
    wait.retryReason = "无法连接数据服务（Connection refused）";
    state.collectionProgress.PageWaiting(wait, Figures(2, 2, 0, 0, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return Shows("采集视频 7031 · 第 2 页重试 2/3：无法连接数据服务 · 评论 2"); }))
        << Line()->FullText().toStdString();

    wait.attempt = 1;
    wait.retryReason.clear();
    wait.silent = std::chrono::seconds(12);
    state.collectionProgress.PageWaiting(wait, Figures(2, 2, 0, 0, 2, 1));
    ASSERT_TRUE(PumpUntil([&] { return Shows("第 2 页等待数据服务应答 13 秒"); }, std::chrono::seconds(10)))
        << "the wait counts on between reports: " << Line()->FullText().toStdString();

    CollectionFigures ended = Figures(2, 2, 0, 0, 2, 1);
    ended.shownComments = 2416;
    state.collectionProgress.CollectionEnded(CollectionEnd{}, ended);
    ASSERT_TRUE(PumpUntil([&] { return Shows("视频 7031 采集完成 · 第 2/2 页 · 评论 2 / 视频显示 2416"); }))
        << Line()->FullText().toStdString();
}
