#pragma once

#include "app/engine/CollectionTracker.h"
#include "app/engine/SearchTracker.h"

#include <chrono>
#include <string>

// The texts progress displays show, the same in the window's status line and title and on the
// terminal of a batch run.
namespace korvex::engine {

// "0:05", "12:34", "1:02:03".
std::string ElapsedText(std::chrono::milliseconds elapsed);

// "剩余约 40 秒", "剩余约 3 分", "剩余约 1 小时 5 分"; a few seconds are counted up, not down to zero.
std::string RemainingText(std::chrono::milliseconds remaining);

// A page that takes longer than usual: "第 3 页重试 2/3：无法连接数据服务", "第 3 页等待数据服务应答 25 秒".
std::string PageWaitText(long long page, const PageWait& wait);

// "地区 18/20：评论 15 · 主页 2 · 缓存 1": the regions found of those looked up and where they came
// from (the comments' own labels, profile pages, the journal), the sources that gave none left out;
// "地区 3/5" alone when every one came from a profile page, as always.
std::string RegionsText(const CollectionFigures& figures);

// The long form: "采集视频 7031 · 第 2/3 页 · 评论 45/72 · 地区 30/45 · 失败 2 · 用时 1:10 · 剩余约 1 分"
// (the failed region lookups only when there are any), and once ended "视频 7031 采集完成 · 第 3/5 页 ·
// 评论 619 / 视频显示 2416 · … · 评论列表到第 3 页已结束（请求 5 页）"; the last failure follows. While a
// page is tried again or waits long, its wait stands in place of the page. Empty before any collection.
std::string CollectionLine(const CollectionSnapshot& snapshot);

// The short form for a window title while a collection runs: "采集中 45/72 · 剩余约 1 分".
std::string CollectionTitle(const CollectionSnapshot& snapshot);

// "搜索“美食”（1/2）· 第 2/3 页 · 视频 15 · 用时 0:05", and once ended "搜索完成 · 视频 50 · 2 页获取失败 · …"
// ("搜索失败 · …" when no page came); the last failure follows. Empty before any search.
std::string SearchLine(const SearchSnapshot& snapshot);

// The short form for a window title while a search runs: "搜索中 15 个视频".
std::string SearchTitle(const SearchSnapshot& snapshot);

}  // namespace korvex::engine
