#include "app/batch/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace korvex::batch {

namespace {

// The pipe's write end, for the handler: an int it can read without a lock.
std::atomic<int> signalWriteFd{-1};

extern "C" void OnStopSignal(int number)
{
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // A full pipe already holds a stop; nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals()
{
    int fds[2];
    // Close-on-exec: the browser the run starts must not hold the pipe.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readFd_ = fds[0];
    signalWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Without the handlers a signal ends the process as it would anyway.
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignals::~StopSignals()
{
    if (readFd_ >= 0) {
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    const int writeFd = signalWriteFd.exchange(-1);
    if (writeFd >= 0)
        ::close(writeFd);
    if (readFd_ >= 0)
        ::close(readFd_);
}

int StopSignals::Wait(std::chrono::milliseconds timeout)
{
    if (readFd_ < 0) {
        ::usleep(static_cast<useconds_t>(timeout.count() * 1000));
        return 0;
    }
    pollfd fd{readFd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
        return 0;
    unsigned char number = 0;
    return ::read(readFd_, &number, 1) == 1 ? number : 0;
}

}  // namespace korvex::batch
