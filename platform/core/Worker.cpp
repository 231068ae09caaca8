/*
 * Runs routines on threads of their own and stops them cooperatively through a stop token kept per
 * thread. A new worker installs its token as its thread's current one, so code deep inside a
 * routine can poll it or sleep on it without being handed anything. A registry under one mutex
 * keeps started workers until a later start reaps the finished ones or StopAllWorkers takes them
 * all out.
 */
#include "platform/core/Worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korvex::platform {

namespace {

thread_local std::stop_token currentToken;

}  // namespace

class Worker {
public:
    explicit Worker(std::function<void()> routine) : routine_(std::move(routine)) {}

    void Start()
    {
        thread_ = std::jthread([this](std::stop_token token) {
            ScopedStopToken scope(token);
            routine_();
            // Frees what the routine captured now, since a handle may keep the Worker alive much
            // longer.
            routine_ = nullptr;
            // Cleared last, because ReapFinishedWorkers joins a worker that no longer runs while
            // the registry mutex is held.
            running_.store(false);
        });
    }

    bool RequestStop()
    {
        if (!running_.load())
            return false;
        thread_.request_stop();
        return true;
    }

    bool Running() const { return running_.load(); }

    void Join()
    {
        // A thread cannot join itself, so a call from the worker's own thread does nothing.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
    }

    bool IsCurrentThread() const { return thread_.get_id() == std::this_thread::get_id(); }

private:
    std::function<void()> routine_;
    std::atomic<bool> running_{true};
    // Declared last and so destroyed first: its destructor joins the thread while the members the
    // thread uses still exist.
    std::jthread thread_;
};

namespace {

std::mutex registryMutex;
std::vector<WorkerHandle> registry;

// Finished workers are joined and forgotten so that the registry holds only live ones.
// Called with registryMutex held; joining a finished worker returns at once.
void ReapFinishedWorkers()
{
    auto finished = std::stable_partition(registry.begin(), registry.end(),
                                          [](const WorkerHandle& w) { return w->Running() || w->IsCurrentThread(); });
    for (auto it = finished; it != registry.end(); ++it)
        (*it)->Join();
    registry.erase(finished, registry.end());
}

}  // namespace

WorkerHandle StartWorker(std::function<void()> routine)
{
    if (!routine)
        return nullptr;
    auto worker = std::make_shared<Worker>(std::move(routine));
    std::lock_guard lock(registryMutex);
    ReapFinishedWorkers();
    try {
        worker->Start();
    } catch (const std::system_error&) {
        return nullptr;
    }
    // Registered only once the thread exists, so a failed start leaves nothing behind to join.
    registry.push_back(worker);
    return worker;
}

bool StopWorker(const WorkerHandle& worker)
{
    return worker && worker->RequestStop();
}

bool IsWorkerRunning(const WorkerHandle& worker)
{
    return worker && worker->Running();
}

void JoinWorker(const WorkerHandle& worker)
{
    if (worker)
        worker->Join();
}

void StopAllWorkers()
{
    std::vector<WorkerHandle> workers;
    {
        std::lock_guard lock(registryMutex);
        // The joins below run without the mutex, so a worker that is just starting another one can
        // still take it and go on to its end.
        workers.swap(registry);
    }
    // All are asked before the first join, so they wind down side by side and not one after the
    // other.
    for (const auto& worker : workers)
        worker->RequestStop();
    for (const auto& worker : workers)
        worker->Join();
}

std::stop_token CurrentStopToken()
{
    return currentToken;
}

bool StopRequested()
{
    return currentToken.stop_requested();
}

bool SleepUnlessStopped(std::chrono::milliseconds duration)
{
    std::stop_token token = currentToken;
    if (!token.stop_possible()) {
        std::this_thread::sleep_for(duration);
        return true;
    }
    // Nobody notifies these local objects: the wait ends by timeout or stop request, and the false
    // predicate sends a spurious wakeup back to waiting.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // wait_for returns the predicate's value, which is false here, so the token alone decides the
    // result.
    return !wake.wait_for(lock, token, duration, [] { return false; }) && !token.stop_requested();
}

// Keeping the previous token lets scopes nest; they must end in reverse order, on the thread that
// opened them.
ScopedStopToken::ScopedStopToken(std::stop_token token) : previous_(std::exchange(currentToken, std::move(token))) {}

ScopedStopToken::~ScopedStopToken()
{
    currentToken = std::move(previous_);
}

}  // namespace korvex::platform
