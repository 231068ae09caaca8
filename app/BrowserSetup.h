#pragma once

namespace korvex::app {

class MainWindow;

// "获取": the browser found on this machine goes into the path box, also when none was found.
void FillBrowserPath(MainWindow& window);

// "1 初始化浏览器": starts or attaches to the browser on the configured DevTools port and waits for its first
// page; the button is disabled meanwhile and the window stays responsive. A failure is told to the
// user with its cause, unless the window is closing; a success lets region lookups run again.
void InitialiseBrowserFromWindow(MainWindow& window);

}  // namespace korvex::app
