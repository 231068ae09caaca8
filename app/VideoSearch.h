#pragma once

namespace korvex::app {

class MainWindow;

// "按钮_开始": starts the search when the button shows "获取视频列表", otherwise stops it at once.
// The caller has checked that the browser is ready.
void ToggleVideoSearch(MainWindow& window);

// The search itself, on a worker: every keyword line, every requested page, one VideoList row per
// video, 50 ms apart. A page that fails its tries ends the paging of its keyword; the search goes on
// with the next keyword and, at its end, tells the user of every lost page in one message.
void VideoSearchWorker(MainWindow& window);

}  // namespace korvex::app
