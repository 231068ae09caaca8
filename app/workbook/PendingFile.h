#pragma once

#include <string>

namespace korvex::app {

// A file that appears at its chosen path only once it is finished. It is written under a temporary
// name in the chosen file's folder (so the final rename never crosses file systems; the name is short,
// so it is legal beside a chosen name of any legal length) and renamed onto the path by Commit.
// Dropped unfinished, it leaves nothing behind and the chosen path untouched.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { Discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file for `path`; false when its folder cannot be written.
    bool Create(const std::string& path);
    // Where to write until Commit; empty when there is nothing pending.
    const std::string& TemporaryPath() const { return temporaryPath_; }
    // Puts the finished file at the chosen path; false, with nothing left behind, when it cannot.
    bool Commit();
    // Removes an unfinished file.
    void Discard();

private:
    std::string path_;
    std::string temporaryPath_;
};

}  // namespace korvex::app
