#include "devtools/launch/ChromeLauncher.h"

#include "devtools/launch/DesktopEntry.h"
#include "devtools/launch/ProcessState.h"
#include "platform/core/Pause.h"
#include "platform/core/RunDirectory.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvex::devtools {

namespace {

// What the browser sees of its start: its own session, /dev/null for the standard streams, default
// signal handling, and none of this process's other files. Runs between fork and exec, so it only
// makes async-signal-safe calls.
[[noreturn]] void ExecBrowser(const char* path, char* const* argv, int statusFd)
{
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGCHLD})
        sigaction(signal, &defaultAction, nullptr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    // Close-on-exec rather than close: the status pipe must stay open until the exec succeeds.
    close_range(STDERR_FILENO + 1, UINT_MAX, CLOSE_RANGE_CLOEXEC);

    execv(path, argv);
    const int error = errno;
    [[maybe_unused]] const auto written = write(statusFd, &error, sizeof error);
    _exit(127);
}

// Starts the program through a short-lived intermediate process, so that the browser is adopted by
// init (or the nearest subreaper) at once and never waits as our zombie. Returns the browser's
// process id, or 0 when it could not be started.
pid_t StartDetached(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::array<int, 2> status{};
    if (pipe2(status.data(), O_CLOEXEC) != 0)
        return 0;
    const pid_t intermediate = fork();
    if (intermediate == 0) {
        const pid_t browser = fork();
        if (browser == 0)
            ExecBrowser(argv[0], argv.data(), status[1]);
        [[maybe_unused]] const auto written = write(status[1], &browser, sizeof browser);
        _exit(0);
    }
    close(status[1]);
    if (intermediate < 0) {
        close(status[0]);
        return 0;
    }
    while (waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
    }

    // The browser's id from the intermediate process, then, only when the exec failed, its errno.
    // The end of the pipe comes once the exec has closed the browser's copy.
    std::array<char, sizeof(pid_t) + sizeof(int)> report{};
    std::size_t received = 0;
    while (received < report.size()) {
        const ssize_t count = read(status[0], report.data() + received, report.size() - received);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        received += static_cast<std::size_t>(count);
    }
    close(status[0]);
    if (received != sizeof(pid_t))
        return 0;
    pid_t browser = 0;
    std::memcpy(&browser, report.data(), sizeof browser);
    return browser > 0 ? browser : 0;
}

}  // namespace

bool LaunchChrome(const std::string& chromePath, int port, const std::filesystem::path& profileFolder,
                  const LaunchOptions& options, const std::vector<std::string>& extraArguments, pid_t& processId)
{
    processId = 0;
    if (chromePath.empty() || !IsExecutableFile(chromePath))
        return false;
    if (!profileFolder.empty() && !platform::CreateDirectoryPath(profileFolder))
        return false;

    const auto arguments = ChromeArguments(port, profileFolder, options, extraArguments, geteuid() == 0);
    const pid_t started = StartDetached(chromePath, arguments);
    if (started == 0)
        return false;

    platform::Pause(1000);
    processId = IsProcessAlive(started) ? started : 0;
    return true;
}

}  // namespace korvex::devtools
