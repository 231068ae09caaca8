#pragma once

#include <string>

namespace korvex::devtools {
class PageSession;
}

namespace korvex::app {

class MainWindow;

inline constexpr const char* kRegionSelector =
    "#douyin-right-container > div._bEYe5zo > div > div > div.x2yFtBWw.Ll07vpAQ > div.p6_XFKN2 > p.wTV10cVL > "
    "span.a83NyFJ4";

// A double-click on a VideoList row (the caller checked the row and that the browser is ready):
// starts a comment worker; the last one started is the one "停止采集评论" stops.
void StartCommentCollection(MainWindow& window);

// "停止采集评论": marks the video of the collection started last as done and stops its worker.
void StopCommentCollection(MainWindow& window);

// The collection, on a worker: every requested page of the current video's comments, one
// CommentList row per comment with the commenter's region, 1 s apart.
void CommentWorker(MainWindow& window);

// The region shown on a commenter's profile page; empty when the page has none or did not load.
std::string LookUpRegion(devtools::PageSession& session, const std::string& profilePageAddress, const std::string& secUid);

// The profile page of a commenter. The id comes from the network, so every byte outside the
// URL-safe set is percent-encoded: an id can name a page, never change where the address points.
std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid);

}  // namespace korvex::app
