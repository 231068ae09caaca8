/*
 * Runs real programs through RunHiddenCommand and checks both the text it returns and the
 * processes that remain. Several scripts print a process id as their first line, so that
 * FirstLineAsId and IsProcessAlive can tell afterwards whether that process has ended. A time-out,
 * a stop request and the window event pump are each exercised while a call waits. Elapsed time is
 * held against kBound, half of the 120 seconds the sleeps would take.
 */
#include "devtools/launch/HiddenCommand.h"

#include "devtools/launch/ProcessState.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"
#include "tests/support/TempFolder.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <thread>

namespace korvex::devtools {
namespace {

using Clock = std::chrono::steady_clock;
using korvex::test::TempFolder;
using testing::WaitUntil;

// Every program below that would otherwise outlast the test sleeps this long; a call that has to
// end it must come back well before.
constexpr auto kBound = std::chrono::seconds(60);

// Text that does not start with a number leaves the id at 0. Callers assert a positive id first,
// because IsProcessAlive(0) is false and would let the test pass for the wrong reason.
pid_t FirstLineAsId(const std::string& output)
{
    pid_t id = 0;
    std::from_chars(output.data(), output.data() + output.find('\n'), id);
    return id;
}

TEST(RunHiddenCommand, ReadsLongOutputToItsVeryEnd)
{
    // A megabyte is more than a Linux pipe holds by default, so the call has to read while the
    // program is still writing. The 1,000,000 x's take indexes 0 to 999,999 and END the three
    // after them.
    const std::string output =
        RunHiddenCommand({"/bin/sh", "-c", "head -c 1000000 /dev/zero | tr '\\0' x; printf END"});
    ASSERT_EQ(output.size(), 1'000'003u);
    EXPECT_EQ(output.find_first_not_of('x'), 1'000'000u);
    EXPECT_TRUE(output.ends_with("END"));
}

TEST(RunHiddenCommand, OutputAndErrorShareOnePipeInOrder)
{
    EXPECT_EQ(RunHiddenCommand({"sh", "-c", "printf out; printf err >&2; printf more"}), "outerrmore");
}

TEST(RunHiddenCommand, ArgumentsReachTheProgramUntouched)
{
    // A shell in between would expand `$HOME` and run `x`; the expected text shows that neither
    // happens.
    EXPECT_EQ(RunHiddenCommand({"printf", "%s|%s", "$HOME; `x` \"q\"", ""}), "$HOME; `x` \"q\"|");
}

TEST(RunHiddenCommand, InputIsEmpty)
{
    // `cat` copies until its input ends, so this call returns by itself only if the input is at
    // its end from the start.
    EXPECT_EQ(RunHiddenCommand({"cat"}), "");
}

TEST(RunHiddenCommand, NothingToRunGivesEmptyText)
{
    EXPECT_EQ(RunHiddenCommand({}), "");
    EXPECT_EQ(RunHiddenCommand({""}), "");
    EXPECT_EQ(RunHiddenCommand({"/no/such/program"}), "");
    EXPECT_EQ(RunHiddenCommand({"no-such-program-korvex"}), "");
}

TEST(RunHiddenCommand, TimeOutEndsTheProgramAndKeepsWhatArrived)
{
    const auto start = Clock::now();
    // `exec` replaces the shell but keeps its process id, so the number printed by `echo $$` is
    // that of the sleep. The limit of 300 is in milliseconds.
    const std::string output = RunHiddenCommand({"sh", "-c", "echo $$; printf early; exec sleep 120"}, 300);
    EXPECT_LT(Clock::now() - start, kBound);
    EXPECT_TRUE(output.ends_with("\nearly")) << output;
    const pid_t program = FirstLineAsId(output);
    ASSERT_GT(program, 0);
    EXPECT_FALSE(IsProcessAlive(program));
}

TEST(RunHiddenCommand, ProgramIgnoringTheRequestToEndIsKilled)
{
    const auto start = Clock::now();
    // An ignored signal stays ignored across `exec`, so the sleep does not react to TERM either
    // and has to be killed.
    const std::string output = RunHiddenCommand({"sh", "-c", "trap '' TERM; echo $$; exec sleep 120"}, 300);
    EXPECT_LT(Clock::now() - start, kBound);
    const pid_t program = FirstLineAsId(output);
    ASSERT_GT(program, 0);
    EXPECT_FALSE(IsProcessAlive(program));
}

TEST(RunHiddenCommand, WhatTheProgramLeftRunningIsEndedAtTheTimeOut)
{
    // The background sleep keeps the pipe open after the shell has ended.
    const auto start = Clock::now();
    const std::string output = RunHiddenCommand({"sh", "-c", "sleep 120 & echo $!; printf x"}, 300);
    EXPECT_LT(Clock::now() - start, kBound);
    EXPECT_TRUE(output.ends_with("\nx")) << output;
    const pid_t leftBehind = FirstLineAsId(output);
    ASSERT_GT(leftBehind, 0);
    // The sleep was started by the shell and is not a child of this process, so its end is polled
    // for instead of being expected on return.
    EXPECT_TRUE(WaitUntil([&] { return !IsProcessAlive(leftBehind); }));
}

TEST(RunHiddenCommand, StopRequestEndsTheWaitAtOnce)
{
    TempFolder folder;
    const auto marker = folder.Path() / "started";
    std::string output;
    auto worker = platform::StartWorker([&] {
        // The word after the script becomes `$0` and the marker path `$1`. The marker is created
        // after the id is printed, so once it exists the id is already in the pipe.
        output = RunHiddenCommand({"sh", "-c", "echo $$; : > \"$1\"; exec sleep 120", "sh", marker.string()});
    });
    ASSERT_TRUE(worker);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(marker); }));
    const auto stopped = Clock::now();
    platform::StopWorker(worker);
    // `output` is written on the worker's thread; joining first is what makes reading it below
    // free of a race.
    platform::JoinWorker(worker);
    EXPECT_LT(Clock::now() - stopped, kBound);
    const pid_t program = FirstLineAsId(output);
    ASSERT_GT(program, 0);
    EXPECT_FALSE(IsProcessAlive(program));
}

TEST(RunHiddenCommand, StopRequestedBeforeTheCallReturnsAtOnce)
{
    std::stop_source source;
    source.request_stop();
    platform::ScopedStopToken scope(source.get_token());
    const auto start = Clock::now();
    EXPECT_EQ(RunHiddenCommand({"sleep", "120"}), "");
    EXPECT_LT(Clock::now() - start, kBound);
}

// CreateFlag has no other way to learn the path, so the test sets this before it installs the
// pump.
std::filesystem::path windowFlag;

// Creating the flag is what lets the program below finish, so it ends only if events are processed.
void CreateFlag(std::int64_t)
{
    if (!std::filesystem::exists(windowFlag))
        TempFolder::WriteFile(windowFlag, "");
}

TEST(RunHiddenCommand, WindowEventsKeepFlowingOnTheWindowsThread)
{
    TempFolder folder;
    windowFlag = folder.Path() / "flag";
    platform::SetWindowEventPump(std::this_thread::get_id(), CreateFlag);
    const std::string output = RunHiddenCommand(
        {"sh", "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; printf done", "sh", windowFlag.string()},
        static_cast<int>(std::chrono::milliseconds(kBound).count()));
    // Taken out before `folder` is destroyed, since CreateFlag would otherwise go on using a path
    // inside it.
    platform::SetWindowEventPump(std::thread::id{}, nullptr);
    EXPECT_EQ(output, "done");
}

}  // namespace
}  // namespace korvex::devtools
