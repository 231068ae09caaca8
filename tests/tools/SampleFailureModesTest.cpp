/*
 * Switches a running service into a failure mode or answer shape through GET /control, then sends
 * ordinary API and profile requests and compares what comes back. The fixture gives each test its
 * own service and client, so settings, failure counters and the request log start fresh. Within
 * one test they carry over from request to request, which makes the order of the calls part of
 * what is checked. The timeout test starts services of its own, because it has to stop them while
 * an answer is still held back.
 */
#include "tests/tools/SampleServiceFixture.h"

#include <chrono>
#include <functional>

namespace korvex::sampleservice {
namespace {

using SampleFailureModes = testing::SampleServiceTest;
using testing::ParseJson;

// Sent exactly as written. At the default page size it yields five comments, and the redirect test
// expects this very text at the end of the Location header.
constexpr const char* kCommentsQuery = "type=comment&aweme_id=7001&cursor=0";

TEST_F(SampleFailureModes, EachModeSpoilsTheApiAnswerItsWay)
{
    // The cases share one service and are not reset in between, so each one also shows that the
    // mode before it is gone: mode=slow must answer 200 right after the case that answered 503.
    const struct {
        const char* control;
        int status;
        std::function<void(const std::string&)> checkBody;
    } cases[] = {
        {"mode=broken", 200,
         [](const std::string& body) {
             // An empty body is a parse error too, so without this check a broken answer could not
             // be told from an empty one.
             EXPECT_FALSE(body.empty());
             EXPECT_TRUE(ParseJson(body).HasParseError()) << body;
         }},
        {"mode=empty", 200, [](const std::string& body) { EXPECT_EQ(body, ""); }},
        {"mode=error", 500, [](const std::string& body) { EXPECT_TRUE(ParseJson(body).HasMember("error")); }},
        {"mode=error&status=503", 503, [](const std::string& body) { EXPECT_FALSE(ParseJson(body).HasParseError()); }},
        {"mode=slow&delayMs=1", 200,
         [](const std::string& body) { EXPECT_EQ(ParseJson(body)["result"]["comments"].Size(), 5u); }},
        {"mode=normal", 200, [](const std::string& body) { EXPECT_FALSE(ParseJson(body).HasParseError()); }},
    };
    for (const auto& c : cases) {
        // The control request goes out while the previous case's mode is still set, so its 200
        // also shows that failures do not reach /control.
        auto control = Get(std::string("/control?") + c.control);
        ASSERT_TRUE(control);
        ASSERT_EQ(control->status, 200) << c.control;
        auto answer = Api(kCommentsQuery);
        ASSERT_TRUE(answer) << c.control;
        EXPECT_EQ(answer->status, c.status) << c.control;
        c.checkBody(answer->body);
        // Profile pages are left alone unless the scope says otherwise.
        auto page = Get("/user/x");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
    }
}

TEST_F(SampleFailureModes, ScopeAndCountLimitTheFailures)
{
    // The API request in between must neither fail nor use up the single failure. If it did, the
    // first /user/x below would answer 200 instead of 500.
    ASSERT_TRUE(Get("/control?mode=error&scope=profile&count=1"));
    auto answer = Api(kCommentsQuery);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    auto failed = Get("/user/x");
    auto next = Get("/user/x");
    // Both requests are sent before either is checked: the first takes the only failure, the
    // second finds the count used up.
    ASSERT_TRUE(failed && next);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(next->status, 200);

    // With scope=all, pages and API requests draw on one shared count: /user/x takes the first
    // failure, the first API request the second, and the next API request is answered normally.
    ASSERT_TRUE(Get("/control?mode=empty&scope=all&count=2"));
    auto first = Get("/user/x");
    auto second = Api(kCommentsQuery);
    auto third = Api(kCommentsQuery);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->body, "");
    EXPECT_EQ(second->body, "");
    EXPECT_FALSE(third->body.empty());
    // The spent count sets the mode itself back to normal, not just the answers.
    EXPECT_EQ(std::string(FailureModeName(service->Settings().mode)), "normal");
}

TEST_F(SampleFailureModes, PassFirstFailsExactlyTheRequestAfterThem)
{
    // Requests 1 and 2 pass, request 3 takes the one failure, and request 4 passes again because
    // the count is spent.
    ASSERT_TRUE(Get("/control?mode=error&count=1&passFirst=2"));
    for (const int status : {200, 200, 500, 200}) {
        auto answer = Api(kCommentsQuery);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status);
    }
    // A new mode starts without the requests passed over before.
    ASSERT_TRUE(Get("/control?mode=empty&count=1"));
    auto answer = Api(kCommentsQuery);
    ASSERT_TRUE(answer);
    // Had passFirst=2 survived the new mode, this first request would have been passed over and
    // its body would not be empty.
    EXPECT_EQ(answer->body, "");
}

TEST_F(SampleFailureModes, RedirectSendsTheSameTargetToAnotherService)
{
    // The colons and slashes are percent-encoded so that the whole base arrives as one parameter
    // value. The client does not follow redirects by default, so nothing has to listen at the
    // target.
    ASSERT_TRUE(Get("/control?mode=redirect&redirectTo=http%3A%2F%2F127.0.0.1%3A9"));
    auto answer = Api(kCommentsQuery);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 302);
    // Location is the decoded base followed by the path and query of the request, unchanged.
    EXPECT_EQ(answer->get_header_value("Location"), "http://127.0.0.1:9/api.php?" + std::string(kCommentsQuery));
}

TEST_F(SampleFailureModes, SlowAndHangingAnswersOutlastAClientTimeoutAndStopEndsThem)
{
    for (const char* control : {"/control?mode=slow&delayMs=60000", "/control?mode=hang"}) {
        SCOPED_TRACE(control);
        // A fresh service for each mode, since the test stops it at the end of the round.
        SampleDataService held;
        ASSERT_TRUE(held.Start(0));
        httplib::Client controller("127.0.0.1", held.Port());
        ASSERT_TRUE(controller.Get(control));
        httplib::Client impatient("127.0.0.1", held.Port());
        // 0 seconds plus 200000 microseconds, so the client gives up after 0.2 s, far below the 60
        // s delay of the slow mode.
        impatient.set_read_timeout(0, 200000);
        auto answer = impatient.Get(("/api.php?" + std::string(kCommentsQuery)).c_str(), {{"APP-TOKEN", kSampleAppToken}});
        // A read timeout leaves the result without a response, so it converts to false.
        EXPECT_FALSE(answer);
        // Stop must not sit out the answer still being held back.
        const auto start = std::chrono::steady_clock::now();
        held.Stop();
        // 30 s is half of the slow mode's delay: a Stop that waited for the held answer would need
        // about a minute and fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

TEST_F(SampleFailureModes, BadControlParametersAreRefused)
{
    // Each bad value is sent on its own, so a 400 can only come from that one parameter.
    for (const char* control :
         {"mode=sleepy", "scope=both", "delayMs=-5", "status=42", "videosPerPage=x", "passFirst=-1", "shape=round"}) {
        auto result = Get(std::string("/control?") + control);
        ASSERT_TRUE(result) << control;
        EXPECT_EQ(result->status, 400) << control;
    }
    // Reading the settings back shows that the refused requests changed nothing: mode, page size
    // and shape still have their defaults.
    auto settings = Get("/control");
    ASSERT_TRUE(settings);
    const auto document = ParseJson(settings->body);
    EXPECT_STREQ(document["mode"].GetString(), "normal");
    EXPECT_EQ(document["videosPerPage"].GetInt(), 10);
    EXPECT_STREQ(document["shape"].GetString(), "sample");
}

// The shapes of real answers, set over /control until reset: the answers the engine tests read.
TEST_F(SampleFailureModes, AShapeChangesEveryApiAnswerUntilReset)
{
    // In this shape the status goes into the body's "code", while the HTTP status stays 200 and
    // "result" is left out.
    ASSERT_TRUE(Get("/control?shape=codebody&status=401"));
    const auto result = Api(kCommentsQuery);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const auto refused = ParseJson(result->body);
    EXPECT_EQ(refused["code"].GetInt(), 401);
    EXPECT_FALSE(refused.HasMember("result"));

    ASSERT_TRUE(Get("/control?shape=web"));
    const auto web = ApiJson("type=search&keyword=YWJj&search_source=video_search&cursor=0");
    // This shape lists videos under "data", each wrapped in "aweme_info", whereas the page size
    // test finds them under "aweme_list".
    ASSERT_EQ(web["result"]["data"].Size(), 10u);
    EXPECT_TRUE(web["result"]["data"][0]["aweme_info"]["aweme_id"].IsString());

    ASSERT_TRUE(Get("/control?shape=numbers"));
    const auto numbers = ApiJson(kCommentsQuery);
    // Ids are numbers and has_more is 1 here; after the reset below, "cid" is a string again.
    EXPECT_TRUE(numbers["result"]["comments"][0]["cid"].IsUint64());
    EXPECT_EQ(numbers["result"]["has_more"].GetInt(), 1);

    ASSERT_TRUE(Get("/control?shape=nohasmore"));
    EXPECT_FALSE(ApiJson(kCommentsQuery)["result"].HasMember("has_more"));

    ASSERT_TRUE(Get("/control/reset"));
    EXPECT_TRUE(ApiJson(kCommentsQuery)["result"]["comments"][0]["cid"].IsString());
}

TEST_F(SampleFailureModes, PageSizesCanBeChangedAndReset)
{
    // One control request can change several settings. Afterwards the comment list falls from five
    // entries to two, and the reset brings the five back.
    ASSERT_TRUE(Get("/control?commentsPerPage=2&videosPerPage=3"));
    EXPECT_EQ(ApiJson(kCommentsQuery)["result"]["comments"].Size(), 2u);
    EXPECT_EQ(ApiJson("type=search&keyword=YWJj&search_source=video_search&cursor=0")["result"]["aweme_list"].Size(), 3u);
    ASSERT_TRUE(Get("/control/reset"));
    EXPECT_EQ(ApiJson(kCommentsQuery)["result"]["comments"].Size(), 5u);
}

TEST_F(SampleFailureModes, RequestLogShowsParametersButNeverTheToken)
{
    const std::string keyword = testing::EncodeKeyword("美食");
    // Three requests with known order and content: an accepted search, a comment request with a
    // wrong token, and a profile page. The indexes 0 to 2 below refer to them.
    ASSERT_TRUE(Api("type=search&keyword=" + keyword + "&search_source=video_search&cursor=0"));
    ASSERT_TRUE(Api("type=comment&aweme_id=42&cursor=", "wrong-token"));
    ASSERT_TRUE(Get("/user/abc"));

    auto log = Get("/control/requests");
    ASSERT_TRUE(log);
    // Searches the raw text before parsing, so the token would be found in whichever field it
    // appeared.
    EXPECT_EQ(log->body.find(kSampleAppToken), std::string::npos);
    const auto document = ParseJson(log->body);
    ASSERT_FALSE(document.HasParseError());
    // The request that fetches the log is not counted in it.
    EXPECT_EQ(document["count"].GetUint64(), 3u);
    const auto& requests = document["requests"];
    ASSERT_EQ(requests.Size(), 3u);
    EXPECT_STREQ(requests[0]["keyword"].GetString(), "美食");
    // The log holds the keyword twice: decoded at the top level and as it was sent inside "query".
    EXPECT_EQ(requests[0]["query"]["keyword"].GetString(), keyword);
    EXPECT_STREQ(requests[0]["query"]["search_source"].GetString(), "video_search");
    EXPECT_STREQ(requests[0]["headers"]["User-Agent"].GetString(), "Mozilla/5.0 (Windows NT 10.0; 6re)");
    EXPECT_FALSE(requests[0]["headers"].HasMember("APP-TOKEN"));
    EXPECT_TRUE(requests[0]["tokenAccepted"].GetBool());
    // A parameter without a value is logged as an empty string, not dropped.
    EXPECT_STREQ(requests[1]["query"]["cursor"].GetString(), "");
    EXPECT_FALSE(requests[1]["tokenAccepted"].GetBool());
    EXPECT_STREQ(requests[2]["path"].GetString(), "/user/abc");

    // The same log read directly from the service object, which also allows clearing it without a
    // control request.
    const auto recorded = service->Requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].query.at("aweme_id"), "42");
    service->ClearRequests();
    EXPECT_TRUE(service->Requests().empty());
}

}  // namespace
}  // namespace korvex::sampleservice
