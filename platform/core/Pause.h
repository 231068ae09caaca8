#pragma once

#include <cstdint>
#include <thread>

namespace korvex::platform {

// Processes the window's pending events for at most `maxMs` milliseconds.
using WindowEventPump = void (*)(std::int64_t maxMs);

// Registers the window's thread and how to keep its events flowing while it waits.
void SetWindowEventPump(std::thread::id windowThread, WindowEventPump pump);

bool IsWindowThread();

// Processes pending window events once when called on the window's thread; nothing elsewhere.
void ProcessWindowEvents();

// Waits `duration` units (0 milliseconds, 1 seconds, 2 minutes, 3 hours; other units count as
// milliseconds). On the window's thread, window events keep being processed meanwhile. The wait
// ends early when the calling thread is asked to stop. Always returns true.
bool Pause(std::int64_t duration, int unit = 0);

// Milliseconds of pause asked for on the calling thread since it started, cut short or not: lets a
// benchmark that runs a routine on its own thread tell the fixed waits from the work.
std::int64_t PausedOnThisThreadMs();

}  // namespace korvex::platform
