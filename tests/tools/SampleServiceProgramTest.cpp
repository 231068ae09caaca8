/*
 * Runs the built program as a child process and checks what its caller relies on: the port on the
 * first output line, the exit codes and the help text. ServiceProcess forks the child with its
 * stdout on a pipe; a test reads the output, then waits for the exit. The destructor kills a child
 * that was not waited for, so a failed assertion leaves no process behind.
 */
#include "tests/devtools/support/WaitUntil.h"
#include "tools/sampleservice/SampleData.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvex::sampleservice {
namespace {

// The program running as a child, its stdout on a pipe.
class ServiceProcess {
public:
    explicit ServiceProcess(std::vector<std::string> arguments)
    {
        int fds[2];
        // When the pipe fails, pid_ and out_ keep their -1 and the destructor has nothing to do.
        if (pipe(fds) != 0)
            return;
        std::vector<char*> argv;
        // Inserted before the pointers are taken, since an insertion can move the strings. The
        // argument array is complete before the fork, so the child only has to execute it.
        arguments.insert(arguments.begin(), KORVEX_SAMPLESERVICE_PROGRAM);
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit ends the child without running the test
            // process's exit handlers or flushing its copied buffers.
            _exit(127);
        }
        // The parent must give up its write end, otherwise the pipe never reports its end and
        // reading to the end would last the full 30 s.
        close(fds[1]);
        out_ = fds[0];
    }

    ~ServiceProcess()
    {
        // Once the exit status has been collected, the system may give the id to another process,
        // so it must not be signalled any more.
        if (pid_ > 0 && !exitStatus_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }

    // Reads stdout up to the end of the output or the first `lines` lines, waiting at most 30 s.
    std::string ReadOutput(int lines = -1)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{out_, POLLIN, 0};
            // Waits in steps of 100 ms so that the deadline is checked even while the program
            // prints nothing.
            if (poll(&fd, 1, 100) <= 0)
                continue;
            char c = 0;
            // Reads single bytes so that nothing beyond the wanted line is taken from the pipe; a
            // later call gets the rest. At the end of the output read returns 0 and the loop ends.
            if (read(out_, &c, 1) != 1)
                break;
            text.push_back(c);
            // With 1 the first newline brings the count to 0. The default -1 only moves further
            // away from 0, so reading goes on to the end.
            if (c == '\n' && --lines == 0)
                break;
        }
        return text;
    }

    // Waits at most 30 s for the program to end; its exit code, or nullopt when it did not end.
    std::optional<int> WaitForExit()
    {
        int status = 0;
        if (!devtools::testing::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                                          std::chrono::seconds(30)))
            return std::nullopt;
        // Death by a signal is reported the way a shell does it: SIGKILL, number 9, gives 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus_;
    }

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::optional<int> exitStatus_;
};

TEST(SampleServiceProgram, PrintsItsPortFirstAndStopsOnSignals)
{
    for (int signal : {SIGTERM, SIGINT}) {
        ServiceProcess process({"--port", "0", "--comments-per-page", "3"});
        ASSERT_GT(process.Pid(), 0);
        const std::string first = process.ReadOutput(1);
        ASSERT_TRUE(first.starts_with("PORT ")) << first;
        ASSERT_TRUE(first.ends_with("\n"));
        // Skips the five characters of "PORT "; stoi stops at the newline.
        const int port = std::stoi(first.substr(5));
        ASSERT_GT(port, 0);

        httplib::Client client("127.0.0.1", port);
        auto answer = client.Get("/api.php?type=comment&aweme_id=1&cursor=0", {{"APP-TOKEN", kSampleAppToken}});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        // Starting at cursor 0 with three comments a page, the next cursor is 3, which shows that
        // the argument took effect.
        EXPECT_NE(answer->body.find("\"cursor\":\"3\""), std::string::npos) << answer->body;

        kill(process.Pid(), signal);
        // A program killed by the signal would give 143 or 130, so 0 means that it handled the
        // signal and ended by itself.
        EXPECT_EQ(process.WaitForExit(), 0);
        EXPECT_EQ(process.ReadOutput(), "");
    }
}

TEST(SampleServiceProgram, HelpDocumentsTheDataWithoutShowingTheToken)
{
    ServiceProcess process({"--help"});
    // Read before waiting: a child whose output fills the pipe would block and never exit.
    const std::string help = process.ReadOutput();
    EXPECT_EQ(process.WaitForExit(), 0);
    for (const char* needle : {"PORT <n>", "novideos", "杭州", "_noregion", "/control/requests", "sample"})
        EXPECT_NE(help.find(needle), std::string::npos) << needle;
    EXPECT_EQ(help.find(kSampleAppToken), std::string::npos);
}

TEST(SampleServiceProgram, RefusesBadArguments)
{
    // A missing value, a port that is no number, an unknown mode, an unknown option and a port
    // above 65535. Each must exit with 2 and leave stdout empty.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--port"}, {"--port", "x"}, {"--mode", "sleepy"}, {"--frobnicate", "1"}, {"--port", "70000"}}) {
        ServiceProcess process(arguments);
        EXPECT_EQ(process.ReadOutput(), "");
        EXPECT_EQ(process.WaitForExit(), 2) << arguments[0];
    }
}

}  // namespace
}  // namespace korvex::sampleservice
