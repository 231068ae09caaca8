/*
 * Makes an empty, uniquely named file by letting the file system refuse names already taken, and
 * walks symbolic links one at a time to the path they end at.
 */
#include "platform/core/TemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace korvex::platform {

namespace {

// Linux gives up on a chain of links after 40 as well.
constexpr int kMaxLinks = 40;

}  // namespace

std::optional<std::filesystem::path> CreateTemporaryFileIn(const std::filesystem::path& folder)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / (".korvex-" + std::to_string(random()) + ".tmp");
        // O_EXCL makes the check for the name and the creation one step, so two processes cannot
        // both get the same file.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a taken name is worth another draw; other errors end the search at once.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

std::filesystem::path FollowSymbolicLinks(std::filesystem::path path)
{
    std::error_code error;
    for (int link = 0; link < kMaxLinks && std::filesystem::is_symlink(path, error); ++link) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            break;
        // A link /a/b with the target c leads to /a/c, whatever the working directory is.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace korvex::platform
