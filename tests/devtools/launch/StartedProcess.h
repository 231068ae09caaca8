#pragma once

#include "devtools/launch/ProcessState.h"

#include <chrono>
#include <csignal>
#include <sys/types.h>
#include <thread>

namespace korvex::devtools::testing {

// Polls `condition` until it holds or a minute has passed; the last answer counts.
template <typename Condition>
bool Eventually(Condition condition)
{
    using Clock = std::chrono::steady_clock;
    for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Ends a started browser with everything in its session, whatever the test did before.
class StartedProcess {
public:
    explicit StartedProcess(pid_t id) : id_(id) {}
    ~StartedProcess() { End(); }
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    bool End()
    {
        if (id_ <= 0)
            return true;
        kill(-id_, SIGKILL);
        kill(id_, SIGKILL);
        return Eventually([this] { return !IsProcessAlive(id_); });
    }

private:
    pid_t id_;
};

}  // namespace korvex::devtools::testing
