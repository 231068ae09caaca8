#pragma once

namespace korvex::app {

class MainWindow;

// The comment list's context menu, with "重新查询失败的地区": enabled while rows whose region lookup
// failed are in the list and no such retry runs.
void ConnectRegionRetryMenu(MainWindow& window);

// "重新查询失败的地区": every CommentList row whose region lookup failed is looked up again on a
// worker, one after another with the collection's pause between them, taking turns on the browser
// with a running collection. A region read fills its row's cell and the journal; a row that fails
// again stays failed. At the end the user is told how many were read. Without an initialised
// browser only the message asking for it.
void RetryFailedRegions(MainWindow& window);

}  // namespace korvex::app
