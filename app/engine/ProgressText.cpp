/*
 * Turns snapshots of a running or ended collection or search into the one-line texts shown to the
 * user. The line builders make every part separately, leaving a part empty when it does not apply,
 * and Join drops the empty ones, so no stray separators appear. Durations, counts and waits are
 * formatted by small helpers that the long and short forms share. Nothing is stored here: the same
 * snapshot gives the same text.
 */
#include "app/engine/ProgressText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace korvex::engine {

namespace {

constexpr const char* kSeparator = " · ";

// An empty part adds neither text nor separator: {"a", "", "b"} gives "a · b".
std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += kSeparator;
        text += part;
    }
    return text;
}

std::string Of(long long part, long long whole)
{
    return std::to_string(part) + "/" + std::to_string(whole);
}

// Pages count from 1, so 0 means that no page has begun and the part is left out.
std::string PageText(long long page, long long pages)
{
    return page > 0 ? "第 " + Of(page, pages) + " 页" : std::string();
}

std::string FailureText(const std::string& failure)
{
    return failure.empty() ? std::string() : "上次失败：" + failure;
}

const char* EndWord(CollectionEndReason reason)
{
    switch (reason) {
    case CollectionEndReason::Finished: return "采集完成";
    case CollectionEndReason::Failed: return "采集失败";
    case CollectionEndReason::Stopped: break;
    }
    return "已停止";
}

// A search whose every page failed found nothing it was asked to: it failed.
const char* EndWord(const SearchSnapshot& snapshot)
{
    // The end reason is dereferenced unchecked; SearchLine calls this only once it is set.
    switch (*snapshot.endReason) {
    case SearchEndReason::Finished:
        // Both conditions are needed: a search with some pages lost and others loaded still counts
        // as completed, and so does one that lost none.
        return snapshot.figures.lostPages > 0 && snapshot.pagesLoaded == 0 ? "搜索失败" : "搜索完成";
    case SearchEndReason::NoPlace: return "搜索结束";
    case SearchEndReason::Stopped: break;
    }
    return "搜索已停止";
}

std::string LostPagesText(const SearchSnapshot& snapshot)
{
    const long long lost = snapshot.figures.lostPages;
    // Lost pages are told only after the end; while the search runs they are left out of the line.
    return lost > 0 && !snapshot.running ? std::to_string(lost) + " 页获取失败" : std::string();
}

std::string CommentsText(const CollectionSnapshot& snapshot)
{
    const long long comments = snapshot.figures.comments;
    // The expected count is an estimate that the real one can pass. Raising the whole to the part
    // keeps the fraction sensible: 75 comments with 72 expected read "75/75", not "75/72".
    if (snapshot.running && snapshot.expectedComments)
        return Of(comments, std::max(comments, *snapshot.expectedComments));
    // Once ended, beside what the video's own page shows: how complete the collection is.
    if (!snapshot.running && snapshot.figures.shownComments)
        return std::to_string(comments) + " / 视频显示 " + std::to_string(*snapshot.figures.shownComments);
    return std::to_string(comments);
}

std::string ListEndedText(const std::string& what, long long page, long long pages)
{
    return page > 0 ? what + "列表到第 " + std::to_string(page) + " 页已结束（请求 " + std::to_string(pages) + " 页）"
                    : std::string();
}

// The cause without its details in brackets, which the last failure shows whole.
std::string ShortReason(const std::string& reason)
{
    // Without a bracket, find gives npos and substr keeps the whole reason. "HTTP 500（busy）"
    // becomes "HTTP 500".
    return reason.substr(0, reason.find("（"));
}

}  // namespace

std::string ElapsedText(std::chrono::milliseconds elapsed)
{
    // Part seconds are dropped and a negative duration shows as zero: 65,900 ms gives 65 seconds,
    // shown as "1:05".
    const long long seconds = std::max(0LL, static_cast<long long>(elapsed.count() / 1000));
    char text[48];
    // The hour field appears only from 3600 seconds on: 3599 gives "59:59" and 3661 gives
    // "1:01:01".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string RemainingText(std::chrono::milliseconds remaining)
{
    // Rounded up, unlike the elapsed time, and at least 1, so the estimate never reads zero:
    // 39,001 ms gives 40 seconds and 0 ms gives 1.
    const long long seconds = std::max(1LL, static_cast<long long>((remaining.count() + 999) / 1000));
    if (seconds < 60)
        return "剩余约 " + std::to_string(seconds) + " 秒";
    // Rounded to the nearest minute: 89 seconds give 1 and 90 give 2. The hour test comes after
    // the rounding, so 3570 seconds become 60 minutes and read as one hour, not as 60 minutes.
    const long long minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return "剩余约 " + std::to_string(minutes) + " 分";
    const std::string hours = "剩余约 " + std::to_string(minutes / 60) + " 小时";
    // Full hours leave out the minutes: 120 minutes show only 2 hours, 65 show 1 hour and 5
    // minutes.
    return minutes % 60 == 0 ? hours : hours + " " + std::to_string(minutes % 60) + " 分";
}

std::string PageWaitText(long long page, const PageWait& wait)
{
    std::string text = "第 " + std::to_string(page) + " 页";
    if (wait.attempt > 1)
        text += "重试 " + std::to_string(wait.attempt) + "/" + std::to_string(wait.attempts) + "：" +
                ShortReason(wait.retryReason);
    // Both parts can apply at once, a retry that itself waits long, and then a comma joins them. A
    // silence of 12,400 ms shows as 12 seconds.
    if (wait.silent.count() > 0)
        text += (wait.attempt > 1 ? "，" : "") + std::string("等待数据服务应答 ") +
                std::to_string(wait.silent.count() / 1000) + " 秒";
    return text;
}

std::string RegionsText(const CollectionFigures& figures)
{
    std::string text = "地区 " + Of(figures.regionsFound, figures.regionsLookedUp);
    // When neither labels nor the journal gave a region there is nothing to tell apart, so the
    // breakdown is dropped.
    if (figures.regionsFromAnswer == 0 && figures.regionsFromCache == 0)
        return text;
    const auto part = [](const char* what, long long count) {
        return count > 0 ? what + std::to_string(count) : std::string();
    };
    return text + "：" +
           Join({part("评论 ", figures.regionsFromAnswer), part("主页 ", figures.regionsFromPage),
                 part("缓存 ", figures.regionsFromCache)});
}

std::string CollectionLine(const CollectionSnapshot& snapshot)
{
    // Before the first start the figures mean nothing yet, so only a failure left from earlier can
    // show.
    if (!snapshot.started)
        return FailureText(snapshot.lastFailure);
    const CollectionFigures& f = snapshot.figures;
    // A snapshot that is not running but has no end reason keeps the running wording, which also
    // guards the dereference of endReason.
    const std::string what = snapshot.running || !snapshot.endReason
                                 ? "采集视频 " + snapshot.videoId
                                 : "视频 " + snapshot.videoId + " " + EndWord(*snapshot.endReason);
    // An estimate or a wait still held by an ended snapshot is ignored, so a finished line shows
    // neither.
    const bool estimate = snapshot.running && snapshot.remaining;
    const bool waiting = snapshot.running && snapshot.wait;
    // The wait text names the page itself, so it replaces the page part instead of following it.
    return Join({what, waiting ? PageWaitText(f.page, *snapshot.wait) : PageText(f.page, f.pages),
                 "评论 " + CommentsText(snapshot), RegionsText(f),
                 f.regionsFailed > 0 ? "失败 " + std::to_string(f.regionsFailed) : std::string(),
                 "用时 " + ElapsedText(snapshot.elapsed), estimate ? RemainingText(*snapshot.remaining) : std::string(),
                 snapshot.running ? std::string() : ListEndedText("评论", snapshot.listEndedAt, f.pages),
                 FailureText(snapshot.lastFailure)});
}

std::string CollectionTitle(const CollectionSnapshot& snapshot)
{
    const bool estimate = snapshot.running && snapshot.remaining;
    return Join({"采集中 " + CommentsText(snapshot), estimate ? RemainingText(*snapshot.remaining) : std::string()});
}

std::string SearchLine(const SearchSnapshot& snapshot)
{
    if (!snapshot.started)
        return FailureText(snapshot.lastFailure);
    const SearchFigures& f = snapshot.figures;
    const std::string keyword = Of(static_cast<long long>(f.keyword), static_cast<long long>(f.keywords));
    const std::string what = snapshot.running || !snapshot.endReason
                                 ? "搜索“" + snapshot.keyword + "”（" + keyword + "）"
                                 : std::string(EndWord(snapshot));
    std::string page;
    // Once the search has ended, the page part stays empty, unlike in CollectionLine, which keeps
    // the last page.
    if (snapshot.running)
        page = snapshot.wait ? PageWaitText(f.page, *snapshot.wait) : PageText(f.page, f.pages);
    // Shown during the search too, since one keyword's list can end while others follow; it is
    // empty while listEndedAt is 0.
    const std::string listEnded = ListEndedText("“" + snapshot.listEndedKeyword + "”的", snapshot.listEndedAt, f.pages);
    return Join({what, page, "视频 " + std::to_string(f.videos), LostPagesText(snapshot),
                 "用时 " + ElapsedText(snapshot.elapsed), listEnded, FailureText(snapshot.lastFailure)});
}

std::string SearchTitle(const SearchSnapshot& snapshot)
{
    return "搜索中 " + std::to_string(snapshot.figures.videos) + " 个视频";
}

}  // namespace korvex::engine
