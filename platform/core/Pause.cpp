/*
 * Turns a duration and unit into milliseconds, adds them to a counter of the calling thread and
 * sleeps.
 */
#include "platform/core/Pause.h"

#include "platform/core/Worker.h"

#include <chrono>
#include <limits>

namespace korvex::platform {

namespace {

thread_local std::int64_t pausedOnThisThreadMs = 0;

std::int64_t MillisecondsPerUnit(int unit)
{
    switch (unit) {
    case 1: return 1000;
    case 2: return 60'000;
    case 3: return 3'600'000;
    default: return 1;
    }
}

}  // namespace

std::int64_t PausedOnThisThreadMs()
{
    return pausedOnThisThreadMs;
}

bool Pause(std::int64_t duration, int unit)
{
    const std::int64_t perUnit = MillisecondsPerUnit(unit);
    // Keeps the total small enough to be counted in nanoseconds in 64 bits. For hours the limit is
    // 2562047; a longer pause is cut to it.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000 / perUnit;
    const std::int64_t totalMs = duration <= 0 ? 0 : (duration > limit ? limit * perUnit : duration * perUnit);
    // Added before the sleep, so a wait cut short counts in full.
    pausedOnThisThreadMs += totalMs;
    SleepUnlessStopped(std::chrono::milliseconds(totalMs));
    return true;
}

}  // namespace korvex::platform
