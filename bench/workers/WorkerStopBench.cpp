// How long a worker takes to end after StopWorker: from inside Pause(60000) and from inside a
// control call that the window's thread has not yet applied.
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"
#include "platform/qt/WindowThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace korvex::platform;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double median;
    double worst;
};

Figures Summarise(std::vector<double> microseconds)
{
    std::sort(microseconds.begin(), microseconds.end());
    return {microseconds[microseconds.size() / 2], microseconds.back()};
}

// Starts a worker that signals `inside` and then blocks in `wait`, stops it, and times the end.
template <typename Wait>
double TimeStop(Wait wait)
{
    std::atomic<bool> inside{false};
    std::atomic<Clock::time_point> ended{};
    WorkerHandle worker = StartWorker([&] {
        inside = true;
        wait();
        ended = Clock::now();
    });
    while (!inside)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Clock::time_point stopped = Clock::now();
    StopWorker(worker);
    JoinWorker(worker);
    return std::chrono::duration<double, std::micro>(ended.load() - stopped).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    constexpr int kRounds = 200;

    std::vector<double> fromPause;
    std::vector<double> fromControlCall;
    for (int i = 0; i < kRounds; ++i) {
        fromPause.push_back(TimeStop([] { Pause(60'000); }));
        // The window's thread is busy here (it is timing), so the call stays queued until the stop.
        fromControlCall.push_back(TimeStop([] { RunOnWindowThread([] {}); }));
    }
    QCoreApplication::processEvents();

    const Figures pause = Summarise(fromPause);
    const Figures call = Summarise(fromControlCall);
    std::printf("StopWorker to worker end, %d rounds each\n", kRounds);
    std::printf("  inside Pause(60000):  median %.1f us, worst %.1f us\n", pause.median, pause.worst);
    std::printf("  inside a control call: median %.1f us, worst %.1f us\n", call.median, call.worst);
    return 0;
}
