#pragma once

#include "app/ApplicationState.h"
#include "app/engine/Pacing.h"
#include "app/engine/RegionSource.h"

namespace korvex::app {

class MainWindow;

// A double-click on VideoList row `row` (the caller checked the row, and that the browser is ready
// unless the regions come from the answers).
// The row's key and video id are read now, on the window's thread. The video is collected at once
// when no collection runs; otherwise it is queued ("排队中...") and collected when the ones before
// it have ended. A video already running or queued is not queued again.
void RequestCommentCollection(MainWindow& window, int row);

// "停止采集评论": the running collection's video becomes "评论采集完成" and its worker is stopped; the
// queue is emptied and every queued video gets back the status it had before.
void StopCommentCollection(MainWindow& window);

// The collection, on a worker: the engine collects `pages` pages of the target's comments, and
// each comment becomes a CommentList row that shows number, nickname and uid while the commenter's
// region is looked up, then its other cells. A collection that failed becomes "评论采集失败" and the
// user is told why. At its end the next queued video is started. Without the browser
// (`withBrowser` false, only with regions from the answers) no profile page is opened: a comment
// without a label keeps an empty region, unless the journal holds one.
void CommentWorker(MainWindow& window, const CollectionTarget& target, long long pages, bool withBrowser);

// The same with the regions from `regions` and the pauses of `pacing`, for a benchmark that
// measures what the window adds without a browser's time in it.
void CommentWorker(MainWindow& window, const CollectionTarget& target, long long pages, engine::RegionSource& regions,
                   const engine::Pacing& pacing);

// The same for the video of VideoList's current row, read on the window's thread, for a routine
// that drives a collection on a thread of its own.
void CommentWorker(MainWindow& window);

}  // namespace korvex::app
