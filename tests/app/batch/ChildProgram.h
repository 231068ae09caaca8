#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace korvex::test {

// A program run as a child process with an environment of the test's making, its stdout and
// stderr collected as it writes them. A child still running at the end is killed and reaped.
class ChildProgram {
public:
    // The child's environment is the test's, with `set` added or replaced and `unset` removed.
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& set, const std::vector<std::string>& unset = {});
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    void Signal(int number) const;

    // Waits up to `bound` for the child to end: its exit status, 128 + the signal's number when a
    // signal ended it; none on time-out.
    std::optional<int> Wait(std::chrono::seconds bound);

    std::string Out() const;
    std::string Err() const;

private:
    void Collect(int outFd, int errFd);

    pid_t pid_ = -1;
    std::optional<int> status_;
    mutable std::mutex mutex_;
    std::string out_;
    std::string err_;
    std::thread reader_;
};

}  // namespace korvex::test
