#include "app/engine/CachedRegions.h"
#include "app/journal/Journal.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

using korvex::engine::CachedRegions;
using korvex::engine::RegionAnswer;
using korvex::journal::Journal;

namespace {

constexpr std::int64_t kHour = 3600;
constexpr const char* kCommenter = "MS4wLjABAAAAcommenter";

// Gives the answer it is set to and writes down whom it was asked about.
class ScriptedRegions : public korvex::engine::RegionSource {
public:
    RegionAnswer LookUp(const std::string& secUid) override
    {
        asked.push_back(secUid);
        return answer;
    }

    RegionAnswer answer;
    std::vector<std::string> asked;
};

RegionAnswer PageRead(const std::string& region)
{
    RegionAnswer answer;
    answer.region = region;
    answer.lookedUp = true;
    answer.pageRead = true;
    return answer;
}

// A journal in a folder of the test's own, and a clock the test moves on.
class CachedRegionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        korvex::journal::JournalOpening opening = Journal::Open(folder.Path() / "journal.sqlite3", now);
        ASSERT_EQ(opening.problem, "");
        journal = std::move(opening.journal);
    }

    CachedRegions Cache(Journal* with, std::int64_t maxAgeSeconds)
    {
        return CachedRegions(source, with, maxAgeSeconds, [this] { return now; });
    }

    korvex::test::TempFolder folder;
    std::int64_t now = 1'800'000'000;
    std::unique_ptr<Journal> journal;
    ScriptedRegions source;
};

// What the page gave is handed on unchanged either way; only an answer read off the page is kept,
// "no region" included, so that a commenter met again costs no page.
TEST_F(CachedRegionsTest, OnlyAnswersReadOffThePageAreKept)
{
    RegionAnswer skipped;
    RegionAnswer lost;
    lost.lookedUp = true;
    lost.browserLost = true;
    RegionAnswer notLoaded;  // timed out, stopped, or an error page: the region says nothing
    notLoaded.lookedUp = true;
    notLoaded.region = "IP属地：北京";
    const struct {
        const char* name;
        RegionAnswer answer;
        bool kept;
    } cases[] = {
        {"a region", PageRead("IP属地：浙江"), true},
        {"no region", PageRead(""), true},
        {"skipped", skipped, false},
        {"browser lost", lost, false},
        {"page not read", notLoaded, false},
    };
    for (const auto& c : cases) {
        const std::string commenter = std::string(kCommenter) + c.name;
        source.answer = c.answer;
        source.asked.clear();
        CachedRegions regions = Cache(journal.get(), 24 * kHour);

        const RegionAnswer first = regions.LookUp(commenter);
        EXPECT_EQ(first.region, c.answer.region) << c.name;
        EXPECT_EQ(first.lookedUp, c.answer.lookedUp) << c.name;
        EXPECT_EQ(first.browserLost, c.answer.browserLost) << c.name;
        EXPECT_NE(first.origin, korvex::engine::RegionOrigin::Cache) << c.name;

        source.answer = PageRead("IP属地：变了");
        const RegionAnswer again = regions.LookUp(commenter);
        EXPECT_EQ(source.asked.size(), c.kept ? 1u : 2u) << c.name;
        EXPECT_EQ(again.origin == korvex::engine::RegionOrigin::Cache, c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(again.region, c.answer.region) << c.name;
            EXPECT_TRUE(again.lookedUp) << c.name;
            EXPECT_FALSE(again.pageRead) << c.name;
            EXPECT_FALSE(again.browserLost) << c.name;
        }
    }
}

TEST_F(CachedRegionsTest, AnEntryOlderThanTheMaxAgeIsReadAgainAndRefreshed)
{
    CachedRegions regions = Cache(journal.get(), 2 * kHour);
    source.answer = PageRead("IP属地：浙江");
    regions.LookUp(kCommenter);

    now += 2 * kHour;
    EXPECT_EQ(regions.LookUp(kCommenter).origin, korvex::engine::RegionOrigin::Cache);
    ASSERT_EQ(source.asked.size(), 1u);

    now += 1;
    source.answer = PageRead("IP属地：四川");
    const RegionAnswer refreshed = regions.LookUp(kCommenter);
    EXPECT_NE(refreshed.origin, korvex::engine::RegionOrigin::Cache);
    EXPECT_EQ(refreshed.region, "IP属地：四川");
    EXPECT_EQ(source.asked.size(), 2u);

    // Kept with the time of this reading, so it serves another max age from now.
    now += 2 * kHour;
    const RegionAnswer cached = regions.LookUp(kCommenter);
    EXPECT_EQ(cached.origin, korvex::engine::RegionOrigin::Cache);
    EXPECT_EQ(cached.region, "IP属地：四川");
    EXPECT_EQ(source.asked.size(), 2u);
}

// Without a journal, or with the cache switched off, every lookup asks the page and nothing is kept.
TEST_F(CachedRegionsTest, WithoutAJournalOrAMaxAgeEveryLookupGoesToThePage)
{
    const struct {
        const char* name;
        Journal* journal;
        std::int64_t maxAge;
    } cases[] = {
        {"no journal", nullptr, 24 * kHour}, {"max age 0", journal.get(), 0}, {"max age -1", journal.get(), -1}};
    for (const auto& c : cases) {
        source.asked.clear();
        source.answer = PageRead("IP属地：浙江");
        CachedRegions regions = Cache(c.journal, c.maxAge);
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(regions.LookUp(kCommenter).origin, korvex::engine::RegionOrigin::Cache) << c.name;
        EXPECT_EQ(source.asked.size(), 2u) << c.name;
    }
    EXPECT_EQ(journal->CachedRegion(kCommenter, 24 * kHour, now), std::nullopt);
}

// A journal damaged underneath stops working; the lookups go on as if there were none.
TEST_F(CachedRegionsTest, AJournalThatStoppedWorkingIsPassedBy)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder.Path() / "journal.sqlite3").c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "DROP TABLE regions", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    CachedRegions regions = Cache(journal.get(), 24 * kHour);
    source.answer = PageRead("IP属地：浙江");
    for (int i = 0; i < 2; ++i) {
        const RegionAnswer answer = regions.LookUp(kCommenter);
        EXPECT_EQ(answer.region, "IP属地：浙江");
        EXPECT_NE(answer.origin, korvex::engine::RegionOrigin::Cache);
    }
    EXPECT_EQ(source.asked.size(), 2u);
    EXPECT_FALSE(journal->Working());
}

// A comment without a user names no profile page: nothing is asked, and no lookup is counted.
TEST_F(CachedRegionsTest, ACommentWithoutASecUidIsNotLookedUp)
{
    source.answer = PageRead("");
    const RegionAnswer answer = Cache(journal.get(), 24 * kHour).LookUp("");
    EXPECT_FALSE(answer.lookedUp);
    EXPECT_TRUE(source.asked.empty());
}

}  // namespace
