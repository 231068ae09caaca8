#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvex::platform {

// An advisory lock on a file of its own, held while the object lives and released by the system
// when the process ends in any way, a crash or a kill included: a stale lock cannot outlive its
// holder.
class FileLock {
public:
    enum class Failure { None, HeldElsewhere, CannotOpen };

    // Takes the lock without waiting, creating the file when missing. Empty when it cannot be taken;
    // `failure` and `message` then say why.
    static std::optional<FileLock> TryAcquire(const std::filesystem::path& file, Failure& failure,
                                              std::string& message);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

}  // namespace korvex::platform
