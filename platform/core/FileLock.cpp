/*
 * Takes an exclusive lock on a file without waiting and ties it to an open descriptor owned by the
 * object. Destruction or move assignment closes the descriptor and so gives up the lock, while the
 * file itself stays on disk.
 */
#include "platform/core/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvex::platform {

std::optional<FileLock> FileLock::TryAcquire(const std::filesystem::path& file, Failure& failure,
                                             std::string& message)
{
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold
    // the lock on after this object is gone.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        failure = Failure::CannotOpen;
        message = std::strerror(errno);
        return std::nullopt;
    }
    // flock, not fcntl: an fcntl lock would be dropped when any other descriptor of the file in this
    // process closes.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        failure = error == EWOULDBLOCK ? Failure::HeldElsewhere : Failure::CannotOpen;
        message = std::strerror(error);
        return std::nullopt;
    }
    failure = Failure::None;
    message.clear();
    return FileLock(descriptor);
}

// The source is left with -1, so only one object ever closes the descriptor.
FileLock::FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

}  // namespace korvex::platform
