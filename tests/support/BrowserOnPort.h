#pragma once

#include "devtools/launch/ListeningSockets.h"
#include "devtools/launch/ProcessState.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace korvex::test {

// Ends the browser listening on `port` and its whole session, then waits until the port is free: a
// killed browser's main thread can be gone while its other threads still hold the port, and the next
// test must not attach to the dying browser.
inline void EndBrowserOnPort(int port)
{
    const pid_t browser = devtools::GetListeningProcessId(port);
    if (browser <= 0)
        return;
    ::kill(-browser, SIGKILL);
    ::kill(browser, SIGKILL);
    for (int i = 0; i < 500 && devtools::IsProcessAlive(browser); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 500 && !devtools::IsPortFree(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace korvex::test
