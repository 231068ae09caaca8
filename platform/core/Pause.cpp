#include "platform/core/Pause.h"

#include "platform/core/Worker.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace korvex::platform {

namespace {

std::atomic<WindowEventPump> windowPump{nullptr};
std::atomic<std::thread::id> windowThreadId{};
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

void SetWindowEventPump(std::thread::id windowThread, WindowEventPump pump)
{
    windowThreadId.store(windowThread);
    windowPump.store(pump);
}

bool IsWindowThread()
{
    return windowPump.load() != nullptr && windowThreadId.load() == std::this_thread::get_id();
}

void ProcessWindowEvents()
{
    if (IsWindowThread())
        windowPump.load()(0);
}

std::int64_t PausedOnThisThreadMs()
{
    return pausedOnThisThreadMs;
}

bool Pause(std::int64_t duration, int unit)
{
    using Clock = std::chrono::steady_clock;
    const std::int64_t perUnit = MillisecondsPerUnit(unit);
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1'000'000 / perUnit;
    const std::int64_t totalMs = duration <= 0 ? 0 : (duration > limit ? limit * perUnit : duration * perUnit);
    const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    pausedOnThisThreadMs += totalMs;

    if (IsWindowThread()) {
        WindowEventPump pump = windowPump.load();
        for (auto now = Clock::now(); now < deadline && !StopRequested(); now = Clock::now())
            pump(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        return true;
    }
    SleepUnlessStopped(std::chrono::milliseconds(totalMs));
    return true;
}

}  // namespace korvex::platform
