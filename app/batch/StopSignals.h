#pragma once

#include <chrono>
#include <csignal>

namespace korvex::batch {

// Ctrl+C (SIGINT) and SIGTERM while a batch runs. The handler only writes the signal's number into
// a pipe; whoever waits here reads it and stops the run's worker the ordinary way, so the run ends
// at its next wait and still writes what it collected. One at a time per process.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits up to `timeout` for a stop signal: its number, 0 when none came.
    int Wait(std::chrono::milliseconds timeout);

private:
    int readFd_ = -1;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace korvex::batch
