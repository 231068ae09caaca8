#pragma once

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

}  // namespace korvex::test
