#pragma once

namespace korvex::app {

class MainWindow;

// "按钮_开始": starts the search when the button shows "获取视频列表", otherwise stops it at once.
// The caller has checked that the browser is ready. The keywords, the mode and the page count are
// read off the window now; the search runs on a worker and its videos become VideoList rows, one
// per video as it is found. A place mode keyword that names no place ends the search with a message;
// pages that failed every try are told in one message when the search ends.
void ToggleVideoSearch(MainWindow& window);

}  // namespace korvex::app
