// Answers shaped as the real service gives them: paging ends where the answer says, every video and
// comment is reported once, ids keep every digit, an answer that is no success fails its page in
// the service's own words, and a slow or retried page is told while it lasts.
#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/CommentCollection.h"
#include "app/engine/VideoSearch.h"
#include "tools/sampleservice/SampleData.h"

#include <set>

using korvex::engine::CollectionEndReason;
using korvex::engine::CollectionInputs;
using korvex::engine::CommentCollection;
using korvex::engine::RegionAnswer;
using korvex::engine::SearchInputs;
using korvex::engine::VideoSearch;
using korvex::sampleservice::AnswerShape;
using korvex::sampleservice::FailureMode;
using korvex::test::CollectionRecorder;
using korvex::test::SearchRecorder;

namespace {

// Answers with a default `RegionAnswer`, as these tests look at paging, ids and failures and not
// at regions.
class NoRegions : public korvex::engine::RegionSource {
public:
    RegionAnswer LookUp(const std::string&) override { return {}; }
};

}  // namespace

class ServiceAnswersTest : public korvex::test::EngineFixture {
protected:
    // Starts from the current settings, so a failure mode set earlier stays in force. Videos come
    // twice as many to a page as comments: the default gives 5 comments or 10 videos. `status`
    // matters to the shapes that answer with an error.
    void Shape(AnswerShape shape, int perPage = 5, int status = 500)
    {
        auto settings = service.Settings();
        settings.shape = shape;
        settings.commentsPerPage = perPage;
        settings.videosPerPage = perPage * 2;
        settings.errorStatus = status;
        service.SetSettings(settings);
    }

    CollectionRecorder Collect(CollectionInputs inputs, korvex::engine::Pacing pacing)
    {
        // No test here sets `stopOn`, so the recorder never pulls the stop and each run goes to
        // its own end.
        CollectionRecorder recorder(stop);
        CommentCollection(std::move(inputs), config, regions, pacing).Run(recorder);
        return recorder;
    }

    CollectionRecorder Collect(CollectionInputs inputs) { return Collect(std::move(inputs), fast); }

    SearchRecorder Search(SearchInputs inputs)
    {
        SearchRecorder recorder(stop);
        VideoSearch(std::move(inputs), config, fast).Run(recorder);
        return recorder;
    }

    NoRegions regions;
};

// 24 comments, five a page: the fifth answer says "has_more" 0, so 10 pages asked for are 5 requests.
// A repeated cursor ends paging as well; an answer without "has_more" keeps every page asked for.
TEST_F(ServiceAnswersTest, CommentPagingEndsWhereTheAnswerSaysTheListEnds)
{
    // `listEndedAt` is 0 unless the list ended before the pages asked for: 5 of 10 pages gives 5,
    // but 5 of 5 gives 0 although that last answer also says there is no more. When the first
    // answer returns cursor 0 again, paging stops after one request with 5 comments. Without
    // "has_more" a sixth request goes out at cursor 24 and adds no comment.
    const struct {
        const char* name;
        AnswerShape shape;
        long long pages;
        std::vector<std::string> cursors;
        std::size_t comments;
        long long listEndedAt;
    } cases[] = {
        {"has_more 0", AnswerShape::Sample, 10, {"0", "5", "10", "15", "20"}, 24, 5},
        {"exactly the pages there are", AnswerShape::Sample, 5, {"0", "5", "10", "15", "20"}, 24, 0},
        {"cursor given back", AnswerShape::Stuck, 3, {"0"}, 5, 1},
        {"no has_more", AnswerShape::NoHasMore, 6, {"0", "5", "10", "15", "20", "24"}, 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service keeps its requests across cases; without this, `Cursors()` would also list
        // those of the case before.
        service.ClearRequests();
        Shape(c.shape);
        const CollectionRecorder recorder = Collect({"7040", c.pages});
        EXPECT_EQ(Cursors(), c.cursors);
        EXPECT_EQ(recorder.comments.size(), c.comments);
        EXPECT_EQ(recorder.end.reason, CollectionEndReason::Finished);
        EXPECT_EQ(recorder.end.listEndedAt, c.listEndedAt);
    }
}

// The second page repeats the first: its comments are not read again, and the third goes on.
TEST_F(ServiceAnswersTest, ACommentTheServiceGivesAgainIsReadOnce)
{
    Shape(AnswerShape::Repeat);
    const CollectionRecorder recorder = Collect({"7041", 3});
    const auto comments = korvex::sampleservice::VideoComments("7041");
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "5", "10"}));
    ASSERT_EQ(recorder.comments.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        // Results 0 to 4 are the first page. The repeated page adds nothing, so result 5 is sample
        // comment 10, the first of the third page: samples 5 to 9 never arrive.
        const std::size_t sample = i < 5 ? i : i + 5;
        EXPECT_EQ(recorder.comments[i].cid, comments[sample].cid.value_or("")) << i;
    }
    EXPECT_EQ(recorder.figures.comments, 10);
    EXPECT_EQ(recorder.figures.commentsRepeated, 5);
}

// Ids written as JSON numbers beyond 2^53 (the cids of a video differ only in their last two digits)
// keep every digit; a uid with leading zeros stays a text.
TEST_F(ServiceAnswersTest, IdsWrittenAsNumbersKeepEveryDigit)
{
    Shape(AnswerShape::Numbers);
    const CollectionRecorder recorder = Collect({"7042", 5});
    const auto comments = korvex::sampleservice::VideoComments("7042");
    ASSERT_EQ(recorder.comments.size(), comments.size());
    std::set<std::string> cids;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const auto& sample = comments[i];
        // A comment without a cid is expected with an empty one, and a missing user gives an empty
        // uid, so such comments are kept and not skipped.
        EXPECT_EQ(recorder.comments[i].cid, sample.cid.value_or("")) << i;
        EXPECT_EQ(recorder.comments[i].uid, sample.hasUser ? sample.uid.value_or("") : "") << i;
        EXPECT_EQ(recorder.comments[i].createTime, sample.createTime.value_or(0)) << i;
        // Leaves out comments without a cid, whose shared empty text would count as one more id in
        // the set.
        if (sample.cid)
            cids.insert(recorder.comments[i].cid);
    }
    EXPECT_EQ(cids.size(), 20u) << "no two cids read as one";
    // Checks the sample itself. A double holds every whole number only up to 2^53, so smaller ids
    // would survive being read as a double and the test would prove nothing.
    EXPECT_GT(std::stoull(*comments[0].cid), 1ULL << 53);
}

TEST_F(ServiceAnswersTest, AnAnswerThatIsNoSuccessFailsItsPageInTheServicesOwnWords)
{
    // An ordinary error is tried 3 times before the page fails. A refused token ends it after 1
    // request, whether the refusal comes as code 401 in the body or as HTTP 403, and its text
    // points to the setting to check. Two pages are asked for, but each run fails at page 1 and
    // never reaches the second.
    const struct {
        const char* name;
        AnswerShape shape;
        int status;
        std::string token;
        std::size_t requests;
        std::string failure;
    } cases[] = {
        {"code body", AnswerShape::CodeBody, 500, korvex::sampleservice::kSampleAppToken, 3,
         "视频 7043 第 1 页：数据服务返回错误（code 500：样例服务拒绝了请求 （样例））"},
        {"code 401", AnswerShape::CodeBody, 401, korvex::sampleservice::kSampleAppToken, 1,
         "视频 7043 第 1 页：数据服务拒绝了令牌（code 401：token 无效或已过期），请检查配置项 AppToken"},
        {"status_code", AnswerShape::StatusBody, 429, korvex::sampleservice::kSampleAppToken, 3,
         "视频 7043 第 1 页：数据服务返回错误（status_code 429：请求太频繁，请稍后再试）"},
        {"wrong token", AnswerShape::Sample, 500, "0123456789abcdef0123456789abcdef", 1,
         "视频 7043 第 1 页：数据服务拒绝了令牌（HTTP 403：APP-TOKEN missing or wrong），请检查配置项 AppToken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.ClearRequests();
        Shape(c.shape, 5, c.status);
        config.appToken = c.token;
        const CollectionRecorder recorder = Collect({"7043", 2});
        EXPECT_EQ(recorder.end.reason, CollectionEndReason::Failed);
        EXPECT_EQ(korvex::engine::CollectionFailureText("7043", recorder.end), c.failure);
        EXPECT_EQ(ApiRequests(), c.requests) << "a refused token is not asked again";
    }
}

TEST_F(ServiceAnswersTest, AnHttpErrorQuotesTheServicesWords)
{
    // Nothing passes and the count is negative, so every try of the only page fails and the last
    // cause reaches the collection's end.
    FailRequests(FailureMode::Error, 0, -1);
    const CollectionRecorder recorder = Collect({"7044", 1});
    EXPECT_EQ(recorder.end.cause, "数据服务返回 HTTP 500（sample failure mode: error）");
}

// Every retry is told before its pause with the reason of the try before; a slow answer is told while
// it is awaited, with the time waited so far.
TEST_F(ServiceAnswersTest, RetriesAndLongWaitsAreTold)
{
    // Page 1 passes, then the two failures use up tries 1 and 2 of page 2 and try 3 succeeds. The
    // waits therefore announce attempts 2 and 3, and the collection still finishes.
    FailRequests(FailureMode::Error, 1, 2);
    CollectionRecorder retried = Collect({"7045", 2});
    ASSERT_EQ(retried.waits.size(), 2u);
    EXPECT_EQ(retried.waits[0].attempt, 2);
    EXPECT_EQ(retried.waits[1].attempt, 3);
    EXPECT_EQ(retried.waits[1].attempts, 3);
    EXPECT_EQ(retried.waits[1].retryReason, "数据服务返回 HTTP 500（sample failure mode: error）");
    EXPECT_EQ(retried.end.reason, CollectionEndReason::Finished);

    // Fresh settings and not the service's current ones, so nothing of the failures set above
    // carries over.
    korvex::sampleservice::ServiceSettings settings;
    settings.mode = FailureMode::Slow;
    settings.delayMs = 2500;
    settings.remaining = 1;
    service.SetSettings(settings);
    korvex::engine::Pacing patient = fast;
    // The answer takes 2500 ms, five times this limit, so at least one wait is told. How many come
    // depends on timing, so the checks ask only for one or more, each on attempt 1 and not before
    // 500 ms.
    patient.longWait = std::chrono::milliseconds(500);
    const CollectionRecorder slow = Collect({"7046", 1}, patient);
    ASSERT_FALSE(slow.waits.empty());
    for (const auto& wait : slow.waits) {
        EXPECT_EQ(wait.attempt, 1);
        EXPECT_GE(wait.silent, std::chrono::milliseconds(500));
    }
    EXPECT_EQ(slow.comments.size(), 5u);
}

// The comment count a video shows comes with it to the collection's end.
TEST_F(ServiceAnswersTest, TheShownCommentCountComesWithTheCollection)
{
    CollectionInputs inputs("7047", 1);
    // Passed through as given: the figure is the number the video shows, not a count of what was
    // collected.
    inputs.shownComments = 2416;
    const CollectionRecorder recorder = Collect(std::move(inputs));
    EXPECT_EQ(recorder.figures.shownComments, 2416);
}

// Ten videos a page, 25 a keyword.
TEST_F(ServiceAnswersTest, SearchPagingEndsWhereTheAnswerSaysAndEveryVideoIsReportedOnce)
{
    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    // Five pages are asked for, but 25 videos fill only three. In the overlap case the cursor
    // moves by 10 and then by 9, and two videos come twice. The two spellings in the last case are
    // separate keywords, each paged in full, but the second brings the same 25 videos and all
    // count as repeated: a video is reported once per search, not once per keyword.
    const struct {
        const char* name;
        AnswerShape shape;
        std::vector<std::string> keywords;
        std::vector<std::string> cursors;
        long long repeated;
        std::vector<std::string> listEnded;
    } cases[] = {
        {"has_more 0", AnswerShape::Sample, {"美食"}, {"0", "10", "20"}, 0, {"list ended 美食 3"}},
        {"a video on two pages", AnswerShape::Overlap, {"美食"}, {"0", "10", "19"}, 2, {"list ended 美食 3"}},
        {"the second page again", AnswerShape::Repeat, {"美食"}, {"0", "10", "20"}, 10, {"list ended 美食 3"}},
        {"web shape", AnswerShape::Web, {"美食"}, {"0", "10", "20"}, 0, {"list ended 美食 3"}},
        {"ids as numbers", AnswerShape::Numbers, {"美食"}, {"0", "10", "20"}, 0, {"list ended 美食 3"}},
        {"a keyword twice", AnswerShape::Sample, {"美食", "美 食"}, {"0", "10", "20", "0", "10", "20"}, 25,
         {"list ended 美食 3", "list ended 美 食 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.ClearRequests();
        Shape(c.shape);
        const SearchRecorder recorder = Search({c.keywords, korvex::engine::SearchMode::Keyword, 5});
        EXPECT_EQ(Cursors(), c.cursors);
        std::vector<std::string> ended;
        for (const std::string& event : recorder.events)
            if (event.starts_with("list ended"))
                ended.push_back(event);
        EXPECT_EQ(ended, c.listEnded);
        EXPECT_EQ(recorder.figures.videosRepeated, c.repeated);
        // The repeated page stands in for the second ten videos, so 25 - 10 = 15 are left and the
        // comparison by index below would not line up.
        if (c.shape == AnswerShape::Repeat) {
            ASSERT_EQ(recorder.videos.size(), 15u);
            continue;
        }
        // Must hold before the loop, which indexes both lists by the same `i`.
        ASSERT_EQ(recorder.videos.size(), videos.size());
        for (std::size_t i = 0; i < videos.size(); ++i) {
            EXPECT_EQ(recorder.videos[i].id, videos[i].awemeId) << i;
            EXPECT_EQ(recorder.videos[i].description, videos[i].desc.value_or("")) << i;
            EXPECT_EQ(recorder.videos[i].commentCount, videos[i].commentCount) << i;
        }
    }
}

TEST_F(ServiceAnswersTest, ASearchAnswerThatIsNoSuccessLosesItsPage)
{
    // Code 403 in the body counts as a refused token, just as 401 does for a collection.
    Shape(AnswerShape::CodeBody, 5, 403);
    const SearchRecorder recorder = Search({{"美食"}, korvex::engine::SearchMode::Keyword, 2});
    // Two pages were asked for but only one is lost: after the refusal on page 1 the keyword's
    // second page is not reported as lost too. The size is asserted first because the next check
    // reads element 0.
    ASSERT_EQ(recorder.end.lostPages.size(), 1u);
    EXPECT_EQ(korvex::engine::LostPageText(recorder.end.lostPages[0]),
              "“美食” 第 1 页：数据服务拒绝了令牌（code 403：token 无效或已过期），请检查配置项 AppToken");
    EXPECT_TRUE(recorder.videos.empty());
}
