// The journal is never a reason to lose a collection: a file it cannot use is refused with one
// message, and a failure while writing turns it off with one message.
#include "JournalFixture.h"

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace korvex::journal::test {
namespace {

std::string Bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(JournalTest, ASecondProgramIsRefusedWhileTheFirstHoldsTheFile)
{
    std::unique_ptr<Journal> first = OpenJournal();
    ASSERT_TRUE(first);
    const JournalOpening second = Journal::Open(File(), 1000);
    EXPECT_FALSE(second.journal);
    EXPECT_NE(second.problem.find("另一个运行中的本程序"), std::string::npos) << second.problem;
    // The first one goes on untouched; once it is gone the file is free again.
    EXPECT_EQ(first->AddComment(Comment("1", "1", "a")), CommentStored::Added);
    EXPECT_TRUE(first->Commit());
    first.reset();
    EXPECT_TRUE(OpenJournal());
}

TEST_F(JournalTest, AKilledHolderLeavesNoStaleLock)
{
    ASSERT_TRUE(RunKilled([&]() -> Held { return OpenJournal(); }));
    EXPECT_TRUE(OpenJournal());
}

TEST_F(JournalTest, FilesThatCannotBeUsedAreRefusedAndLeftAsTheyWere)
{
    const std::string garbage = std::string(4096, 'x') + "not a database";
    {
        std::ofstream out(File(), std::ios::binary);
        out << garbage;
    }
    JournalOpening opening = Journal::Open(File(), 1000);
    EXPECT_FALSE(opening.journal);
    EXPECT_NE(opening.problem.find("已损坏"), std::string::npos) << opening.problem;
    EXPECT_EQ(Bytes(File()), garbage);

    // A file of a newer schema.
    std::filesystem::remove(File());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE future (x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    const std::string newer = Bytes(File());
    opening = Journal::Open(File(), 1000);
    EXPECT_FALSE(opening.journal);
    EXPECT_NE(opening.problem.find("（7）"), std::string::npos) << opening.problem;
    EXPECT_EQ(Bytes(File()), newer);

    // A folder that cannot hold the file (a file stands where the folder should be).
    const std::filesystem::path blocked = folder.Write("blocked", "a file, not a folder") / "journal.sqlite3";
    opening = Journal::Open(blocked, 1000);
    EXPECT_FALSE(opening.journal);
    EXPECT_NE(opening.problem.find("无法使用采集记录文件"), std::string::npos) << opening.problem;
}

// A disk that fills up mid-collection: the journal says so once and every later call fails
// quietly, without harm to the caller.
TEST_F(JournalTest, AFullDiskTurnsTheJournalOffWithOneMessage)
{
    ASSERT_TRUE(OpenJournal());  // creates the file, so that the limit below counts only new rows
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = OpenJournal();
        if (!journal)
            return nullptr;
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return nullptr;
        const std::string text(1000, 'x');
        bool failed = false;
        for (int i = 0; i < 2000 && !failed; ++i) {
            failed = journal->AddComment(Comment("1", std::to_string(i), text)) == CommentStored::Failed ||
                     (i % 20 == 0 && !journal->Commit());
        }
        const std::string problem = journal->TakeProblem();
        const bool told = failed && !problem.empty() && journal->TakeProblem().empty() && !journal->Working() &&
                          journal->AddComment(Comment("1", "x", "x")) == CommentStored::Failed && !journal->Commit();
        return told ? std::move(journal) : nullptr;
    }));
}

// Whether a message for the user holds nothing but Chinese, the file's name and punctuation:
// SQLite's and the system's English words belong in the log.
bool InTheUsersWords(const std::string& problem, const std::filesystem::path& file)
{
    std::string rest = problem;
    if (const std::size_t at = rest.find(file.string()); at != std::string::npos)
        rest.erase(at, file.string().size());
    return std::none_of(rest.begin(), rest.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// A full disk and a read-only folder are named as such, in Chinese, both when the journal is opened
// and when it fails while writing.
TEST_F(JournalTest, WhatStopsTheJournalIsToldInTheUsersWords)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a small or read-only folder of its own is mounted by the superuser only";
    const std::filesystem::path mounted = folder.Path() / "mounted";
    std::filesystem::create_directories(mounted);
    const std::filesystem::path file = mounted / "journal.db";

    // A disk that fills up while comments are written.
    ASSERT_EQ(mount("korvex-test", mounted.c_str(), "tmpfs", 0, "size=256k"), 0);
    ASSERT_TRUE(RunKilled([&]() -> Held {
        std::unique_ptr<Journal> journal = Journal::Open(file, 1000).journal;
        if (!journal)
            return nullptr;
        const std::string text(1000, 'x');
        bool failed = false;
        for (int i = 0; i < 2000 && !failed; ++i) {
            failed = journal->AddComment(Comment("1", std::to_string(i), text)) == CommentStored::Failed ||
                     (i % 20 == 0 && !journal->Commit());
        }
        const std::string problem = journal->TakeProblem();
        return failed && problem.starts_with("磁盘已满") && InTheUsersWords(problem, file) ? std::move(journal)
                                                                                        : nullptr;
    }));
    // Opened on the full disk (whatever room the killed writer left, filled).
    {
        std::ofstream filler(mounted / "filler", std::ios::binary);
        const std::string block(512, 'f');
        for (int i = 0; i < 4096 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush();
    }
    const JournalOpening full = Journal::Open(mounted / "another.db", 1000);
    EXPECT_FALSE(full.journal);
    EXPECT_TRUE(full.problem.starts_with("磁盘已满")) << full.problem;
    EXPECT_TRUE(InTheUsersWords(full.problem, mounted / "another.db")) << full.problem;
    ASSERT_EQ(umount(mounted.c_str()), 0);

    ASSERT_EQ(mount("korvex-test", mounted.c_str(), "tmpfs", MS_RDONLY, nullptr), 0);
    const JournalOpening readOnly = Journal::Open(file, 1000);
    umount(mounted.c_str());
    EXPECT_FALSE(readOnly.journal);
    EXPECT_TRUE(readOnly.problem.starts_with("文件夹只读")) << readOnly.problem;
    EXPECT_TRUE(InTheUsersWords(readOnly.problem, file)) << readOnly.problem;
}

}  // namespace
}  // namespace korvex::journal::test
