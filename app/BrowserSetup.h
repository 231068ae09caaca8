#pragma once

#include "devtools/launch/ChromeLocator.h"

namespace korvex::app {

class MainWindow;

// "获取": searches for the browser under `roots` on a worker, "获取" disabled meanwhile; what it
// found goes into the path box, also when it found none.
void FillBrowserPath(MainWindow& window, const devtools::ChromeSearchRoots& roots = devtools::DefaultSearchRoots());

// At start: an empty path box is filled as "获取" fills it, so that "1 初始化浏览器" works at once;
// a path the user kept, or typed before the search ended, stays. The user can still change it.
void FillEmptyBrowserPath(MainWindow& window,
                          const devtools::ChromeSearchRoots& roots = devtools::DefaultSearchRoots());

// "1 初始化浏览器": starts or attaches to the browser on the configured DevTools port and opens the
// program's own tab, at most a minute, on a worker; the button is disabled meanwhile and the
// browser counts as not ready. Each step shows on the status line ("正在启动浏览器…", "正在连接浏览器…"), then how it
// ended ("浏览器已就绪，端口 9333", or why not). A failure is told to the user with its cause,
// unless the window is closing; a success lets region lookups run again. A DevToolsPort setting
// that is no port is told once, before the default port is used.
void InitialiseBrowserFromWindow(MainWindow& window);

// The window is closing: the initialisation and the browser search end at their next wait and
// report nothing more.
void StopBrowserSetup(MainWindow& window);

}  // namespace korvex::app
