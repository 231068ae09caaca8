#pragma once

#include "devtools/launch/ProcessState.h"
#include "tests/devtools/support/WaitUntil.h"

#include <csignal>
#include <sys/types.h>

namespace korvex::devtools::testing {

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
        return WaitUntil([this] { return !IsProcessAlive(id_); });
    }

private:
    pid_t id_;
};

}  // namespace korvex::devtools::testing
