/*
 * Pins down the exact texts that snapshots of a collection or a search turn into. No service or
 * tracker runs here: a test fills a snapshot by hand, passes it to one of the text functions and
 * compares the whole string, so a moved part or a changed separator fails it. A snapshot is
 * altered in steps within its test, so later expectations also rest on fields set further up, and
 * reordering the steps changes what they check.
 */
#include "app/engine/ProgressText.h"

#include <gtest/gtest.h>

using korvex::engine::CollectionEndReason;
using korvex::engine::CollectionSnapshot;
using korvex::engine::SearchEndReason;
using korvex::engine::SearchSnapshot;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(ProgressText, TimesAreShownAsAPersonReadsThem)
{
    // Elapsed time is cut to whole seconds, so 5900 ms reads 0:05. Minutes are padded only behind
    // an hour: 754 s is 12 * 60 + 34 and reads 12:34, while 3723 s is 3600 + 2 * 60 + 3 and reads
    // 1:02:03.
    const struct {
        milliseconds elapsed;
        const char* text;
    } elapsed[] = {{milliseconds(0), "0:00"}, {milliseconds(5'900), "0:05"}, {seconds(754), "12:34"},
                   {seconds(3723), "1:02:03"}};
    for (const auto& c : elapsed)
        EXPECT_EQ(korvex::engine::ElapsedText(c.elapsed), c.text);

    // An estimate is rounded, not cut, and never falls below one second: 0 and 400 ms both read as
    // 1 second. 59500 ms rounds to 60 s and so moves on to 1 minute, and 150 s, two and a half
    // minutes, reads as 3. Full hours leave the minutes out.
    const struct {
        milliseconds remaining;
        const char* text;
    } remaining[] = {{milliseconds(0), "剩余约 1 秒"},        {milliseconds(400), "剩余约 1 秒"},
                     {seconds(40), "剩余约 40 秒"},           {milliseconds(59'500), "剩余约 1 分"},
                     {seconds(150), "剩余约 3 分"},           {seconds(2 * 3600), "剩余约 2 小时"},
                     {seconds(3 * 3600 + 5 * 60), "剩余约 3 小时 5 分"}};
    for (const auto& c : remaining)
        EXPECT_EQ(korvex::engine::RemainingText(c.remaining), c.text) << c.remaining.count();
}

TEST(ProgressText, ACollectionShowsWhatRunsItsFiguresItsTimesAndTheLastFailure)
{
    CollectionSnapshot snapshot;
    EXPECT_EQ(korvex::engine::CollectionLine(snapshot), "") << "nothing before the first collection";

    snapshot.started = true;
    snapshot.running = true;
    snapshot.videoId = "7031";
    snapshot.figures.page = 2;
    snapshot.figures.pages = 3;
    snapshot.figures.comments = 45;
    snapshot.figures.regionsFound = 30;
    snapshot.figures.regionsLookedUp = 44;
    snapshot.elapsed = seconds(70);
    snapshot.expectedComments = 200;
    snapshot.remaining = seconds(170);
    // The failure belongs to video 7030 while 7031 runs: the line shows the text as it stands,
    // without tying it to the current video.
    snapshot.lastFailure = "视频 7030 第 2 页：数据服务返回 HTTP 500";
    EXPECT_EQ(korvex::engine::CollectionLine(snapshot),
              "采集视频 7031 · 第 2/3 页 · 评论 45/200 · 地区 30/44 · 用时 1:10 · 剩余约 3 分 · "
              "上次失败：视频 7030 第 2 页：数据服务返回 HTTP 500");
    EXPECT_EQ(korvex::engine::CollectionTitle(snapshot), "采集中 45/200 · 剩余约 3 分");

    // Before the first estimate, and once ended.
    snapshot.remaining.reset();
    // Without an expected total the count stands alone, 45 instead of 45/200.
    snapshot.expectedComments.reset();
    EXPECT_EQ(korvex::engine::CollectionTitle(snapshot), "采集中 45");
    // With `started` still set, a snapshot that no longer runs takes its wording from `endReason`.
    snapshot.running = false;
    snapshot.endReason = CollectionEndReason::Stopped;
    snapshot.lastFailure.clear();
    EXPECT_EQ(korvex::engine::CollectionLine(snapshot),
              "视频 7031 已停止 · 第 2/3 页 · 评论 45 · 地区 30/44 · 用时 1:10");

    // Failed region lookups follow the regions once there are any.
    snapshot.figures.regionsFailed = 2;
    EXPECT_EQ(korvex::engine::CollectionLine(snapshot),
              "视频 7031 已停止 · 第 2/3 页 · 评论 45 · 地区 30/44 · 失败 2 · 用时 1:10");
}

TEST(ProgressText, ASearchShowsItsKeywordPageAndVideos)
{
    SearchSnapshot snapshot;
    EXPECT_EQ(korvex::engine::SearchLine(snapshot), "");
    snapshot.started = true;
    snapshot.running = true;
    snapshot.keyword = "美食";
    snapshot.figures.keyword = 1;
    snapshot.figures.keywords = 2;
    snapshot.figures.page = 2;
    snapshot.figures.pages = 3;
    snapshot.figures.videos = 15;
    snapshot.elapsed = seconds(5);
    EXPECT_EQ(korvex::engine::SearchLine(snapshot), "搜索“美食”（1/2） · 第 2/3 页 · 视频 15 · 用时 0:05");
    EXPECT_EQ(korvex::engine::SearchTitle(snapshot), "搜索中 15 个视频");

    // Once ended, the line drops the keyword and the page and keeps the videos, the time and the
    // last failure, although the figures still hold all of them.
    snapshot.running = false;
    snapshot.endReason = SearchEndReason::NoPlace;
    snapshot.lastFailure = "“火星” 未查到相关关键词信息";
    EXPECT_EQ(korvex::engine::SearchLine(snapshot),
              "搜索结束 · 视频 15 · 用时 0:05 · 上次失败：“火星” 未查到相关关键词信息");
}

// A retried or slow page stands in place of the page while it lasts; once ended the comments stand
// beside what the video shows, and a list that ended early says so.
TEST(ProgressText, RetriesLongWaitsAndAnEarlyEndAreShown)
{
    korvex::engine::PageWait retry;
    retry.attempt = 2;
    retry.attempts = 3;
    retry.retryReason = "无法连接数据服务（Couldn't connect to server）";
    // The first try is no retry, so attempt 1 leaves `retryReason` out even though it is set. The
    // reason loses its part in brackets, a silence of zero adds nothing, and 12900 ms is cut to 12
    // seconds.
    const struct {
        int attempt;
        std::chrono::milliseconds silent;
        const char* text;
    } waits[] = {
        {2, seconds(0), "第 3 页重试 2/3：无法连接数据服务"},
        {1, seconds(25), "第 3 页等待数据服务应答 25 秒"},
        {3, milliseconds(12900), "第 3 页重试 3/3：无法连接数据服务，等待数据服务应答 12 秒"},
    };
    for (const auto& w : waits) {
        korvex::engine::PageWait wait = retry;
        wait.attempt = w.attempt;
        wait.silent = w.silent;
        EXPECT_EQ(korvex::engine::PageWaitText(3, wait), w.text);
    }

    CollectionSnapshot snapshot;
    snapshot.started = true;
    snapshot.running = true;
    snapshot.videoId = "7031";
    snapshot.figures.page = 3;
    snapshot.figures.pages = 5;
    snapshot.figures.comments = 40;
    snapshot.figures.shownComments = 2416;
    snapshot.elapsed = seconds(70);
    // While the run lasts, the wait takes the place of the 3/5 page part, and the 2416 shown
    // comments stay out of the line.
    snapshot.wait = retry;
    EXPECT_EQ(korvex::engine::CollectionLine(snapshot),
              "采集视频 7031 · 第 3 页重试 2/3：无法连接数据服务 · 评论 40 · 地区 0/0 · 用时 1:10");
    // `wait` is still set here, yet the page part comes back: a wait counts only while the
    // snapshot is running.
    snapshot.running = false;
    snapshot.endReason = CollectionEndReason::Finished;
    snapshot.figures.comments = 619;
    snapshot.listEndedAt = 3;
    EXPECT_EQ(korvex::engine::CollectionLine(snapshot),
              "视频 7031 采集完成 · 第 3/5 页 · 评论 619 / 视频显示 2416 · 地区 0/0 · 用时 1:10 · "
              "评论列表到第 3 页已结束（请求 5 页）");

    SearchSnapshot search;
    search.started = true;
    search.running = true;
    search.keyword = "美食";
    search.figures.keyword = 1;
    search.figures.keywords = 1;
    search.figures.page = 2;
    search.figures.pages = 5;
    search.wait = retry;
    EXPECT_EQ(korvex::engine::SearchLine(search),
              "搜索“美食”（1/1） · 第 2 页重试 2/3：无法连接数据服务 · 视频 0 · 用时 0:00");
    search.running = false;
    search.endReason = SearchEndReason::Finished;
    // The early end names its keyword, since the ended line no longer says which one was searched.
    search.listEndedKeyword = "美食";
    search.listEndedAt = 2;
    EXPECT_EQ(korvex::engine::SearchLine(search),
              "搜索完成 · 视频 0 · 用时 0:00 · “美食”的列表到第 2 页已结束（请求 5 页）");
}
