#pragma once

#include "app/journal/Journal.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace korvex::journal::test {

inline CommentRecord Comment(const std::string& videoId, const std::string& cid, const std::string& text)
{
    return {videoId, cid, "昵称", "uid-" + text, "IP属地：广东", "MS4wLjABAAAA" + text, text, "2026-12-14 08:09:30",
            1765699770};
}

// A journal file in a fresh folder, and a way to run a program of its own on it that ends as a crash
// does: killed, with nothing of its own cleaned up.
class JournalTest : public ::testing::Test {
protected:
    using Held = std::unique_ptr<Journal>;

    std::filesystem::path File() const { return folder.Path() / "journal.sqlite3"; }

    std::unique_ptr<Journal> OpenJournal(std::int64_t now = 1000)
    {
        JournalOpening opening = Journal::Open(File(), now);
        EXPECT_EQ(opening.problem, "");
        return std::move(opening.journal);
    }

    // Runs `work` in a child process, which is killed with SIGKILL while the journal that `work`
    // returns is still open; without one it exits. Gives whether the child was killed.
    bool RunKilled(const std::function<std::unique_ptr<Journal>()>& work)
    {
        const pid_t child = fork();
        if (child == 0) {
            if (const std::unique_ptr<Journal> open = work())
                raise(SIGKILL);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    korvex::test::TempFolder folder;
};

}  // namespace korvex::journal::test
