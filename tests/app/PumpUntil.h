#pragma once

#include "platform/core/Worker.h"

#include <QCoreApplication>

#include <chrono>

namespace korvex::test {

// Processes window events until `done` holds or a generous bound passes.
template <typename Condition>
bool PumpUntil(Condition done, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Processes window events until `worker` has ended, then once more, so that the window has taken
// everything the worker handed it (the worker does not wait for that). False when the worker did
// not end within `bound`.
inline bool WaitForWorker(const platform::WorkerHandle& worker, std::chrono::seconds bound = std::chrono::seconds(60))
{
    if (!PumpUntil([&] { return !platform::IsWorkerRunning(worker); }, bound))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

}  // namespace korvex::test
