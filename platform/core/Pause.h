#pragma once

#include <cstdint>

namespace korvex::platform {

// Waits `duration` units (0 milliseconds, 1 seconds, 2 minutes, 3 hours; other units count as
// milliseconds). Workers only: the window's thread never waits. The wait ends early when the
// calling thread is asked to stop. Always returns true.
bool Pause(std::int64_t duration, int unit = 0);

// Milliseconds of pause asked for on the calling thread since it started, cut short or not: lets a
// benchmark that runs a routine on its own thread tell the fixed waits from the work.
std::int64_t PausedOnThisThreadMs();

}  // namespace korvex::platform
