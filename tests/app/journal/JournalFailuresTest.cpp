// The journal is never a reason to lose a collection: a file it cannot use is refused with one
// message, and a failure while writing turns it off with one message.
#include "JournalFixture.h"

#include <sqlite3.h>
#include <sys/resource.h>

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

}  // namespace
}  // namespace korvex::journal::test
