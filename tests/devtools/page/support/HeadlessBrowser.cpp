/*
 * Forks a headless Chromium and polls its version endpoint, pausing 50 ms between tries, until it
 * answers, the child exits or the time limit passes. port_ is set on an answer alone, while pid_
 * and profile_ record what the destructor has to clean up, also after a failed start.
 */
#include "tests/devtools/page/support/HeadlessBrowser.h"

#include "devtools/page/DevToolsHttp.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvex::devtools::testing {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(60);

}  // namespace

HeadlessBrowser::HeadlessBrowser()
{
    // mkdtemp writes the final name into this array, so it must be writable.
    char folder[] = "/tmp/korvex-page-test-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return;
    profile_ = folder;
    const int port = test::UnusedPort();
    std::vector<std::string> arguments = {"/usr/bin/chromium",
                                          "--headless=new",
                                          "--no-sandbox",
                                          "--remote-debugging-port=" + std::to_string(port),
                                          "--user-data-dir=" + profile_,
                                          "--no-first-run",
                                          "--disable-gpu",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "about:blank"};
    // The pointers refer to the strings in arguments, which must stay unchanged until execv; the
    // closing null ends the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A group of its own, so that the browser's helpers end with it; and it dies with the test.
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (getppid() != parent)
            _exit(1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached when execv fails; _exit skips the exit handlers copied from the test process.
        _exit(127);
    }
    if (pid_ < 0) {
        pid_ = 0;
        return;
    }
    const std::string versionUrl = "http://127.0.0.1:" + std::to_string(port) + "/json/version";
    for (const auto end = std::chrono::steady_clock::now() + kStartLimit; std::chrono::steady_clock::now() < end;) {
        if (!DevToolsHttpGet(versionUrl).empty()) {
            port_ = port;
            return;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child is already reaped, so its id may be reused and the destructor must not
            // signal it.
            pid_ = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

HeadlessBrowser::~HeadlessBrowser()
{
    if (pid_ > 0) {
        // The negative id addresses the whole group made by setsid; the second kill covers a child
        // that has not got that far.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!profile_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile_, ignored);
    }
}

}  // namespace korvex::devtools::testing
