#include "devtools/launch/HiddenCommand.h"

#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stop_token>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace korvex::devtools {

namespace {

using Clock = std::chrono::steady_clock;

// How long a program asked to end may take before it is killed.
constexpr auto kGracePeriod = std::chrono::milliseconds(2000);
// How often a wait looks around when nothing wakes it: for window events on the window's thread,
// or for the child's end where the system cannot signal it.
constexpr int kSliceMs = 10;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    void Close()
    {
        if (fd_ >= 0)
            close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
};

// Starts the program in a process group of its own, so that ending it also ends what it started.
pid_t Spawn(const std::vector<std::string>& arguments, int outputFd)
{
    SpawnSetup setup;
    if (posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDOUT_FILENO) != 0 ||
        posix_spawn_file_actions_adddup2(&setup.actions, outputFd, STDERR_FILENO) != 0 ||
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1) != 0)
        return -1;

    // The program gets the usual signal behaviour whatever this process blocks or ignores.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, signal);
    if (posix_spawnattr_setflags(&setup.attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0 ||
        posix_spawnattr_setpgroup(&setup.attributes, 0) != 0 ||
        posix_spawnattr_setsigmask(&setup.attributes, &noSignals) != 0 ||
        posix_spawnattr_setsigdefault(&setup.attributes, &defaults) != 0)
        return -1;

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t id = -1;
    if (posix_spawnp(&id, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) != 0)
        return -1;
    return id;
}

// Appends what the pipe holds now; returns false once the pipe's write ends are all closed.
bool ReadAvailable(int fd, std::string& output)
{
    std::array<char, 65536> buffer{};
    while (true) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            output.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool Reaped(pid_t id)
{
    int status = 0;
    const pid_t result = waitpid(id, &status, WNOHANG);
    return result == id || (result < 0 && errno == ECHILD);
}

int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
}

}  // namespace

std::string RunHiddenCommand(const std::vector<std::string>& arguments, int timeoutMs)
{
    if (arguments.empty() || arguments.front().empty())
        return {};
    std::array<int, 2> fds{};
    if (pipe2(fds.data(), O_CLOEXEC) != 0)
        return {};
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    const pid_t child = Spawn(arguments, writeEnd.Get());
    writeEnd.Close();
    if (child <= 0)
        return {};
    fcntl(readEnd.Get(), F_SETFL, fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);

    // Readable when the child has ended (Linux 5.3 and later); without it the wait looks in slices.
    FileDescriptor exitFd(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
    // Readable once the calling worker is asked to stop.
    FileDescriptor stopFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::stop_callback wakeOnStop(platform::CurrentStopToken(), [fd = stopFd.Get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
    });
    const bool onWindowThread = platform::IsWindowThread();

    enum class Phase { Running, Terminating, Killed };
    Phase phase = Phase::Running;
    std::optional<Clock::time_point> deadline;
    if (timeoutMs > 0)
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string output;
    bool outputOpen = true;
    bool exited = false;

    while (true) {
        exited = exited || Reaped(child);
        if (exited && (!outputOpen || phase != Phase::Running)) {
            // Once the program was told to end, what is still in the pipe is its last word;
            // something it left behind may hold the pipe open, so the end is not waited for.
            if (outputOpen)
                ReadAvailable(readEnd.Get(), output);
            break;
        }

        const bool stopRequested = platform::StopRequested();
        if ((deadline && Clock::now() >= *deadline) || (stopRequested && phase == Phase::Running)) {
            if (phase == Phase::Running) {
                kill(-child, SIGTERM);
                phase = Phase::Terminating;
                deadline = Clock::now() + kGracePeriod;
            } else if (phase == Phase::Terminating) {
                kill(-child, SIGKILL);
                phase = Phase::Killed;
                deadline.reset();
            }
            continue;
        }

        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        if (outputOpen)
            watched[count++] = {readEnd.Get(), POLLIN, 0};
        if (!exited && exitFd.Get() >= 0)
            watched[count++] = {exitFd.Get(), POLLIN, 0};
        if (phase == Phase::Running && stopFd.Get() >= 0)
            watched[count++] = {stopFd.Get(), POLLIN, 0};
        int waitMs = deadline ? MillisecondsUntil(*deadline) : -1;
        if (onWindowThread || (!exited && exitFd.Get() < 0) || stopFd.Get() < 0)
            waitMs = waitMs < 0 ? kSliceMs : std::min(waitMs, kSliceMs);
        poll(watched.data(), count, waitMs);

        if (outputOpen)
            outputOpen = ReadAvailable(readEnd.Get(), output);
        platform::ProcessWindowEvents();
    }
    return output;
}

}  // namespace korvex::devtools
