/*
 * Checks IsProcessAlive against running processes, ids no process can have, a child that has ended
 * but is not yet reaped, and a thread's id.
 */
#include "devtools/launch/ProcessState.h"

#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvex::devtools {
namespace {

TEST(IsProcessAlive, RunningProcess)
{
    EXPECT_TRUE(IsProcessAlive(getpid()));
    // Process 1 often belongs to another user, who may not signal it; it still counts as alive.
    EXPECT_TRUE(IsProcessAlive(1));
}

TEST(IsProcessAlive, NoSuchProcess)
{
    // For kill(), 0 and -1 address whole groups of processes, so they must not be taken for ids.
    EXPECT_FALSE(IsProcessAlive(0));
    EXPECT_FALSE(IsProcessAlive(-1));
    EXPECT_FALSE(IsProcessAlive(INT_MAX));  // above any pid_max
}

TEST(IsProcessAlive, ZombieHasEnded)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    siginfo_t info{};
    // Waits for the end without reaping, so the child stays a zombie meanwhile.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(IsProcessAlive(child));
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsProcessAlive(child));
}

TEST(IsProcessAlive, ThreadIsNotAProcess)
{
    std::promise<pid_t> threadId;
    // Keeps the thread running until its id has been checked; set before join(), which would
    // otherwise wait forever.
    std::promise<void> checked;
    std::thread thread([&] {
        threadId.set_value(gettid());
        checked.get_future().wait();
    });
    const pid_t id = threadId.get_future().get();
    EXPECT_FALSE(IsProcessAlive(id));
    checked.set_value();
    thread.join();
}

}  // namespace
}  // namespace korvex::devtools
