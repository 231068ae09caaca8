/*
 * Runs collections and searches against the sample service with a run log as their only observer,
 * then reads the written files back and looks for the expected lines. Logging is set up by a free
 * function and not owned by the fixture, so it is pointed at the test's folder before each test
 * and reset afterwards. The tests search the text for pieces of lines, which leaves room for other
 * lines between them.
 */
#include "EngineFixture.h"
#include "app/engine/CollectionRunLog.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/SearchRunLog.h"
#include "app/engine/VideoSearch.h"
#include "platform/core/Log.h"
#include "tests/support/TempFolder.h"
#include "tools/sampleservice/SampleData.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using korvex::sampleservice::FailureMode;

namespace {

// Regions without a browser: every commenter's is found.
class SampleRegions : public korvex::engine::RegionSource {
public:
    korvex::engine::RegionAnswer LookUp(const std::string& secUid) override
    {
        return {korvex::sampleservice::RegionFor(secUid), true, false};
    }
};

}  // namespace

// The run log of the workflows, in a folder of the test's own: one line per start and end, each
// failure with its cause, every request by its address, never the token.
class RunLogTest : public korvex::test::EngineFixture {
protected:
    void SetUp() override
    {
        // Has to run first: it starts the service and fills in `config.appToken`, which is handed
        // to the log as a secret below.
        EngineFixture::SetUp();
        korvex::platform::LogSettings settings;
        settings.secrets = {config.appToken};
        settings.runLogFolder = folder.Path();
        korvex::platform::InitLogging(settings);
        auto sample = service.Settings();
        // With three comments a page, two pages make 6 comments and the second request carries
        // cursor 3, as the tests expect.
        sample.commentsPerPage = 3;
        service.SetSettings(sample);
    }

    void TearDown() override
    {
        // Logging lets go of the folder here, while the `folder` member still exists; members are
        // destroyed only after TearDown.
        korvex::platform::InitLogging({});
        EngineFixture::TearDown();
    }

    // Gives everything logged since SetUp, so a second call in one test repeats the earlier lines.
    // The files come in no particular order, so don't rely on the order of lines across files.
    std::string LogText() const
    {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            std::ifstream in(entry.path());
            std::stringstream content;
            content << in.rdbuf();
            text += content.str();
        }
        return text;
    }

    void Collect(const std::string& videoId, long long pages)
    {
        korvex::engine::CollectionRunLog log;
        korvex::engine::CommentCollection({videoId, pages}, config, regions, fast).Run(log);
    }

    // The mode goes to both objects: the search works by it, and the log only names it in its
    // start line.
    void Search(std::vector<std::string> keywords, korvex::engine::SearchMode mode)
    {
        korvex::engine::SearchRunLog log(mode);
        korvex::engine::VideoSearch({std::move(keywords), mode, 2}, config, fast).Run(log);
    }

    korvex::test::TempFolder folder;
    SampleRegions regions;
};

TEST_F(RunLogTest, ACollectionIsLoggedWithItsStartItsEndAndEveryRequest)
{
    Collect("7001", 2);
    const std::string log = LogText();
    EXPECT_NE(log.find("[info] collection: video 7001 started: 2 pages asked for\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[info] collection: video 7001 ended (finished): 6 comments, page 2 of 2, regions "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("aweme_id=7001&cursor=0 status 200"), std::string::npos) << log;
    EXPECT_NE(log.find("aweme_id=7001&cursor=3 status 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(korvex::sampleservice::kSampleAppToken), std::string::npos) << log;
}

TEST_F(RunLogTest, AFailedCollectionIsLoggedWithThePageAndItsCause)
{
    // The first request passes and every later one fails: page 1 brings its 3 comments, then page
    // 2 fails on all its tries.
    FailRequests(FailureMode::Error, 1, -1);
    Collect("7002", 2);
    const std::string log = LogText();
    EXPECT_NE(log.find("[warning] collection: video 7002 ended (failed at page 2 of 2: 数据服务返回 HTTP 500（sample "
                       "failure mode: error）): 3 comments, page 2 of 2"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("status 500"), std::string::npos) << "each failed try: " << log;
}

TEST_F(RunLogTest, ASearchIsLoggedWithItsKeywordsItsLostPagesAndItsEnd)
{
    // Only the first request passes, so page 1 of the first keyword gives the 10 videos and its
    // page 2 is lost. The search still goes on to the second keyword, whose page 1 is lost too.
    // That keyword's page 2 is not counted, which makes 2 lost pages and not 3.
    FailRequests(FailureMode::Error, 1, -1);
    Search({"美食", "旅行"}, korvex::engine::SearchMode::Keyword);
    std::string log = LogText();
    for (const char* line : {"[info] search: started: 2 keywords, keyword mode, 2 pages each\n",
                             "[info] search: keyword 1 of 2: \"美食\"\n", "[info] search: keyword 2 of 2: \"旅行\"\n",
                             "[warning] search: keyword \"美食\": page 2 of 2 lost: 数据服务返回 HTTP 500",
                             "[warning] search: keyword \"旅行\": page 1 of 2 lost: 数据服务返回 HTTP 500",
                             "[warning] search: ended (finished): 10 videos, 2 pages lost"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // Ends the failures for the second search. Its lines join those of the first in the same text,
    // so the checks below look for wording that only a place search gives.
    FailRequests(FailureMode::Normal, 0, -1);
    Search({"北京", "火星"}, korvex::engine::SearchMode::Place);
    log = LogText();
    EXPECT_NE(log.find("[info] search: keyword \"北京\" names place "), std::string::npos) << log;
    // Unlike a lost page, a keyword that names no place ends the whole search; the videos found
    // for the keyword before it still count.
    EXPECT_NE(log.find("[warning] search: ended (no place for keyword \"火星\"; the keywords after it are not "
                       "searched): 18 videos, 0 pages lost"),
              std::string::npos)
        << log;
}
