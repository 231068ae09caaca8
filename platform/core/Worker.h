#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace korvex::platform {

class Worker;
using WorkerHandle = std::shared_ptr<Worker>;

// Starts `routine` on a thread of its own that can be asked to stop. Returns no handle on failure.
WorkerHandle StartWorker(std::function<void()> routine);

// Asks the worker to stop and returns at once; the worker ends at its next wait. Threads are never
// killed, so nothing it holds is left locked or half-written. Returns true when the worker was
// still running and has now been asked to stop; a finished worker is left as it is.
bool StopWorker(const WorkerHandle& worker);

bool IsWorkerRunning(const WorkerHandle& worker);

// Waits until the worker has ended. Must not be called from the worker itself.
void JoinWorker(const WorkerHandle& worker);

// Asks every live worker to stop and waits until they have all ended (used at exit).
void StopAllWorkers();

// The stop token of the worker running on the calling thread; a token that can never be stopped
// on any other thread (the window's thread, test threads, pool threads).
std::stop_token CurrentStopToken();

// Whether the worker running on the calling thread has been asked to stop.
bool StopRequested();

// Sleeps for `duration`, returning early when the calling worker is asked to stop.
// Returns false when the sleep was cut short by a stop request.
bool SleepUnlessStopped(std::chrono::milliseconds duration);

// Runs a task as if it were a worker with the given stop token (for threads the program does not
// start through StartWorker, e.g. a benchmark or a test driving a routine directly).
class ScopedStopToken {
public:
    explicit ScopedStopToken(std::stop_token token);
    ~ScopedStopToken();
    ScopedStopToken(const ScopedStopToken&) = delete;
    ScopedStopToken& operator=(const ScopedStopToken&) = delete;

private:
    std::stop_token previous_;
};

}  // namespace korvex::platform
