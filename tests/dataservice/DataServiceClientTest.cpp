/*
 * Drives a real DataServiceClient against RecordingServer, which answers through a handler given
 * by the test and keeps each request as raw text. The tests check both ends: the exact request
 * that went out, and the text, failure kind and reason that came back. Much of it guards the app
 * token: which server receives it, and that neither the run log nor an error text repeats it. The
 * fixture shares one server and client for simple cases; tests that need special answers, several
 * servers or threads build their own.
 */
#include "dataservice/DataServiceClient.h"
#include "platform/core/Log.h"
#include "RecordingServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace korvex::dataservice {
namespace {

using testing::RecordingServer;
using testing::Response;

// The configurations here share this one token, so a test can search requests, log files and
// failure reasons for it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

platform::AppConfig ConfigFor(const RecordingServer& server)
{
    platform::AppConfig config;
    config.serviceBaseAddress = server.Base();
    config.appToken = kToken;
    return config;
}

// The request line's target of the last request.
std::string LastTarget(const RecordingServer& server)
{
    // Needs at least one recorded request, as back() on an empty list is undefined. In "GET
    // /api.php?x HTTP/1.1" the target starts at index 4, after the first space, and ends before
    // the second.
    const std::string request = server.Requests().back();
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

// The handler reads answer when a request arrives, not when the server is built, so a test can
// change the body between two calls of the same client. The server is declared before the client
// because the client's configuration needs its address.
class DataServiceClientTest : public ::testing::Test {
protected:
    RecordingServer server{[this](const std::string&) { return Response("200 OK", {}, answer); }};
    std::string answer = "{\"result\":{}}";
    DataServiceClient client{ConfigFor(server)};
};

TEST_F(DataServiceClientTest, SearchKeywordParameter)
{
    // Whitespace goes first, then the rest is percent-encoded, then that text is Base64-encoded.
    // So "a b c" is sent as the Base64 of "abc", and "a+b" becomes "a%2Bb" and then "YSUyQmI=".
    // The padding "=" goes into the URL as it is.
    const struct {
        std::string keyword;
        std::string parameter;
    } cases[] = {
        {"abc", "YWJj"},
        {"a b c", "YWJj"},
        {"\xE7\xBE\x8E\xE9\xA3\x9F", "JUU3JUJFJThFJUU5JUEzJTlG"},
        {"a+b", "YSUyQmI="},
        {"", ""},
        // CR LF pairs, ideographic spaces and tabs go too; a lone line feed stays.
        {"a\r\nb\xE3\x80\x80\tc", "YWJj"},
        {"a\nb", "YSUwQWI="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        client.Search(c.keyword, 1, "0");
        EXPECT_EQ(LastTarget(server),
                  "/api.php?type=search&keyword=" + c.parameter + "&search_source=video_search&cursor=0");
    }
}

TEST_F(DataServiceClientTest, OnlyModeOneSearchesVideos)
{
    // Mode 1 is covered by the keyword test above; 0 and 5 show that any other number falls back
    // to the place search instead of failing.
    for (int mode : {2, 0, 5}) {
        client.Search("abc", mode, "16");
        EXPECT_EQ(LastTarget(server), "/api.php?type=search&keyword=YWJj&search_source=poi&cursor=16");
    }
}

TEST_F(DataServiceClientTest, RequestsCarryExactlyTheTwoServiceHeaders)
{
    client.GetComments("7301", "20");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string url = server.Base() + "/api.php?type=comment&aweme_id=7301&cursor=20";
    // Comparing the whole request pins the order and spelling of the headers and shows that no
    // further header is sent. The Referer repeats the full URL of the request itself.
    EXPECT_EQ(server.Requests()[0], "GET /api.php?type=comment&aweme_id=7301&cursor=20 HTTP/1.1\r\n"
                                    "Host: " + server.Address() + "\r\n"
                                    "User-Agent: Mozilla/5.0 (Windows NT 10.0; 6re)\r\n"
                                    "APP-TOKEN: " + std::string(kToken) + "\r\n"
                                    "Accept: */*\r\n"
                                    "Referer: " + url + "\r\n"
                                    "Accept-Language: zh-cn\r\n\r\n");
}

TEST_F(DataServiceClientTest, PlaceVideosUrl)
{
    client.GetPlaceVideos("B0FFG", "0");
    EXPECT_EQ(LastTarget(server), "/api.php?type=getaweme&poi_id=B0FFG&cursor=0");
}

// Ids and cursors come from answers and files: encoded, none adds a parameter or ends the query.
TEST_F(DataServiceClientTest, IdsAndCursorsArePercentEncoded)
{
    // A space becomes "+" and a real plus "%2B", so the two stay distinct. CR and LF become
    // "%0D%0A" and cannot break up the request line. "1&type=x" stays one value as "1%26type%3Dx".
    const struct {
        std::string value;
        std::string parameter;
    } cases[] = {
        {"7301", "7301"},
        {"1&type=x", "1%26type%3Dx"},
        {"7 1#", "7+1%23"},
        {"x/http://127.0.0.1:1/", "x%2Fhttp%3A%2F%2F127.0.0.1%3A1%2F"},
        {"a+b=\r\nc", "a%2Bb%3D%0D%0Ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The same value serves as id and as cursor, so both parameters are checked in one
        // request.
        client.GetComments(c.value, c.value);
        EXPECT_EQ(LastTarget(server), "/api.php?type=comment&aweme_id=" + c.parameter + "&cursor=" + c.parameter);
        client.GetPlaceVideos(c.value, c.value);
        EXPECT_EQ(LastTarget(server), "/api.php?type=getaweme&poi_id=" + c.parameter + "&cursor=" + c.parameter);
        client.Search("k", 1, c.value);
        EXPECT_TRUE(LastTarget(server).ends_with("&search_source=video_search&cursor=" + c.parameter));
    }
}

// Comments and place videos are UTF-8 and are validated; a search answer that is not valid UTF-8
// comes from a GBK source and is read as GBK.
TEST_F(DataServiceClientTest, AnswersAreValidUtf8Texts)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // Each body is fetched three ways: text is expected from comments and place videos, searchText
    // from a search. The bytes C3 C0 CA B3 are GBK for two characters. Read as UTF-8, C3 and C0
    // are each ill-formed and replaced, while CA B3 happens to be a valid sequence and stays.
    // Bodies that are not JSON, or are cut off, pass unchanged, and a text ends at its first NUL.
    const struct {
        std::string body;
        std::string text;
        std::string searchText;
    } cases[] = {
        {"{\"result\":{\"comments\":[{\"text\":\"\xE5\xA5\xBD \xF0\x9F\x98\x80\"}]}}",
         "{\"result\":{\"comments\":[{\"text\":\"\xE5\xA5\xBD \xF0\x9F\x98\x80\"}]}}",
         "{\"result\":{\"comments\":[{\"text\":\"\xE5\xA5\xBD \xF0\x9F\x98\x80\"}]}}"},
        {"", "", ""},
        {"not json", "not json", "not json"},
        {"{\"result\":{\"cursor\":", "{\"result\":{\"cursor\":", "{\"result\":{\"cursor\":"},
        {"{\"desc\":\"\xC3\xC0\xCA\xB3\"}", "{\"desc\":\"" + fffd + fffd + "\xCA\xB3\"}", "{\"desc\":\"美食\"}"},
        {std::string("before\0after", 12), "before", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answer = c.body;
        EXPECT_EQ(client.Search("k", 1, "0").text, c.searchText);
        EXPECT_EQ(client.GetComments("1", "0").text, c.text);
        EXPECT_EQ(client.GetPlaceVideos("1", "0").text, c.text);
    }
}

TEST_F(DataServiceClientTest, LargeAnswer)
{
    // Ten megabytes arrive in many pieces; comparing the whole text shows that none is lost,
    // repeated or cut off by a size limit.
    answer = "{\"result\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
    EXPECT_EQ(client.GetComments("1", "0").text, answer);
}

TEST(DataServiceClient, AFailedRequestSaysWhyAndKeepsWhatArrived)
{
    // An empty reasonPart is found in any string, so the successful rows check nothing about the
    // reason. 204 with no body counts as success; an error status fails but still delivers its
    // body.
    const struct {
        std::string response;
        ServiceFailure failure;
        std::string reasonPart;
    } cases[] = {
        {Response("200 OK", {}, "{}"), ServiceFailure::None, ""},
        {Response("204 No Content", {}, ""), ServiceFailure::None, ""},
        {Response("500 Internal Server Error", {}, "{\"error\":1}"), ServiceFailure::HttpStatus, "HTTP 500"},
        {Response("403 Forbidden", {}, "{}"), ServiceFailure::HttpStatus, "HTTP 403"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.substr(0, 30));
        RecordingServer server([&](const std::string&) { return c.response; });
        const ServiceAnswer answer = DataServiceClient(ConfigFor(server)).GetComments("1", "0");
        EXPECT_EQ(answer.failure, c.failure);
        EXPECT_EQ(answer.Ok(), c.failure == ServiceFailure::None);
        EXPECT_NE(answer.reason.find(c.reasonPart), std::string::npos) << answer.reason;
        // The expected text is the body of the canned response, which starts 4 characters after
        // the beginning of the blank line that ends the headers.
        EXPECT_EQ(answer.text, c.response.substr(c.response.find("\r\n\r\n") + 4));
    }
}

// The service's answer sends the client on to a second server; the token must not go with it.
TEST(DataServiceClient, TheTokenIsNeverSentToAnotherHostAcrossARedirect)
{
    RecordingServer elsewhere([](const std::string&) { return Response("200 OK", {}, "{\"result\":{}}"); });
    // Only the first path redirects. A request for any other path would get a normal answer, so a
    // client that stayed on this server would end with success and not with RedirectRefused.
    RecordingServer service([&](const std::string& request) -> std::optional<std::string> {
        if (request.starts_with("GET /api.php"))
            return Response("302 Found", {"Location: " + elsewhere.Base() + "/api.php?type=comment"}, "");
        return Response("200 OK", {}, "{\"result\":{}}");
    });
    const ServiceAnswer answer = DataServiceClient(ConfigFor(service)).GetComments("1", "0");
    EXPECT_EQ(answer.failure, ServiceFailure::RedirectRefused);
    EXPECT_FALSE(answer.reason.empty());
    EXPECT_TRUE(elsewhere.Requests().empty());
    // Shows that the token did go to the configured server; otherwise a client that never sends
    // one would pass this test as well.
    ASSERT_EQ(service.Requests().size(), 1u);
    EXPECT_NE(service.Requests()[0].find(std::string("APP-TOKEN: ") + kToken), std::string::npos);
}

TEST(DataServiceClient, ARedirectOnTheSameHostIsFollowedWithTheToken)
{
    // The new path begins with /v2, so the second request no longer matches the prefix and gets
    // the 200 that ends the chain.
    RecordingServer service([](const std::string& request) -> std::optional<std::string> {
        if (request.starts_with("GET /api.php"))
            return Response("301 Moved Permanently", {"Location: /v2/api.php"}, "");
        return Response("200 OK", {}, "{\"result\":{}}");
    });
    const ServiceAnswer answer = DataServiceClient(ConfigFor(service)).GetComments("1", "0");
    EXPECT_TRUE(answer.Ok()) << answer.reason;
    EXPECT_EQ(answer.text, "{\"result\":{}}");
    ASSERT_EQ(service.Requests().size(), 2u);
    EXPECT_TRUE(service.Requests()[1].starts_with("GET /v2/api.php HTTP/1.1\r\n"));
    EXPECT_NE(service.Requests()[1].find(std::string("APP-TOKEN: ") + kToken), std::string::npos);
}

TEST(DataServiceClient, WorkersWithClientsOfTheirOwnRequestAtTheSameTime)
{
    // The answer echoes the id parameter up to the next "&", so a worker that received the other
    // one's answer would see the wrong id.
    RecordingServer server([](const std::string& request) -> std::optional<std::string> {
        const std::size_t id = request.find("aweme_id=");
        return Response("200 OK", {}, request.substr(id, request.find('&', id) - id));
    });
    const auto work = [&](const std::string& id, bool& allRight) {
        DataServiceClient client(ConfigFor(server));
        // The && stops sending after the first wrong answer, so a mix-up also shows in the total
        // of 2 × 20 = 40 requests below.
        for (int i = 0; i < 20; ++i)
            allRight = allRight && client.GetComments(id, std::to_string(i)).text == "aweme_id=" + id;
    };
    bool firstRight = true;
    bool secondRight = true;
    // std::thread copies its arguments, so the result flags need std::ref. Each flag is written by
    // one thread and read only after its join.
    std::thread first(work, "111", std::ref(firstRight));
    std::thread second(work, "222", std::ref(secondRight));
    first.join();
    second.join();
    EXPECT_TRUE(firstRight);
    EXPECT_TRUE(secondRight);
    EXPECT_EQ(server.Requests().size(), 40u);
}

TEST(DataServiceClient, TrailingSlashOfTheBaseAddressIsDropped)
{
    RecordingServer server([](const std::string&) { return Response("200 OK", {}, "{}"); });
    platform::AppConfig config = ConfigFor(server);
    // If the slash were kept, the target would begin with "//api.php".
    config.serviceBaseAddress += "/";
    DataServiceClient(config).GetComments("1", "0");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(server.Requests()[0].starts_with("GET /api.php?type=comment&aweme_id=1&cursor=0 HTTP/1.1\r\n"));
}

// Without a scheme, where a request with the token goes would be a guess: nothing is sent.
TEST(DataServiceClient, ABaseAddressWithoutSchemeIsRefused)
{
    RecordingServer server([](const std::string&) { return Response("200 OK", {}, "{}"); });
    // Besides a missing scheme, the list has a scheme other than HTTP, an empty address and one
    // with a single slash after the colon.
    for (const std::string& base : {server.Address(), "//" + server.Address(), "ftp://" + server.Address(),
                                     std::string(), "HTTPS:/" + server.Address()}) {
        SCOPED_TRACE(base);
        platform::AppConfig config = ConfigFor(server);
        config.serviceBaseAddress = base;
        EXPECT_FALSE(platform::ServiceBaseAddressProblem(base).empty());
        const ServiceAnswer answer = DataServiceClient(config).GetComments("1", "0");
        // Configuration tells a refused address apart from Transport, which is a request that was
        // tried and failed; the reason names the setting to correct.
        EXPECT_EQ(answer.failure, ServiceFailure::Configuration);
        EXPECT_NE(answer.reason.find("ServiceBaseAddress"), std::string::npos);
    }
    // Checked once after the loop, so it covers all the refused addresses together.
    EXPECT_TRUE(server.Requests().empty());
    // The scheme is accepted in capitals too.
    for (const std::string& base : {server.Base(), "HTTP://" + server.Address()}) {
        platform::AppConfig config = ConfigFor(server);
        config.serviceBaseAddress = base;
        EXPECT_TRUE(DataServiceClient(config).GetComments("1", "0").Ok()) << base;
    }
}

// The run log names every request, with its status, size and time, but never the token; the token
// is not even given to the log as a secret here, so masking cannot hide a leak.
TEST(DataServiceClient, TheRunLogNamesEachRequestWithoutTheToken)
{
    test::TempFolder folder;
    // The cursor picks the status, which gives one successful and one failed request in the same
    // log.
    RecordingServer server([](const std::string& request) {
        return request.find("cursor=1") != std::string::npos ? Response("500 Internal Server Error", {}, "")
                                                             : Response("200 OK", {}, "{}");
    });
    platform::InitLogging({.runLogFolder = folder.Path()});
    DataServiceClient client(ConfigFor(server));
    client.GetComments("7301", "0");
    client.GetComments("7301", "1");
    // Logging is set back to default options before the files are read, so the temporary folder is
    // configured only while the two requests run.
    platform::InitLogging({});

    std::string text;
    // The test does not rely on a log file name: it joins whatever files the folder holds.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(text.find(kToken), std::string::npos);
    const std::string url = server.Base() + "/api.php?type=comment&aweme_id=7301&cursor=";
    // "{}" gives the 2 bytes. The expected line stops after the comma because the time that
    // follows differs from run to run. A failed status is logged as a warning, not as info.
    EXPECT_NE(text.find("[info] dataservice: GET " + url + "0 status 200, 2 bytes, "), std::string::npos) << text;
    EXPECT_NE(text.find("[warning] dataservice: GET " + url + "1 status 500, 0 bytes, "), std::string::npos) << text;
}

TEST(DataServiceClient, UnreachableServiceGivesAnEmptyTextAndSaysSo)
{
    std::string base;
    {
        // The server lives only in this block. Its address is taken while it runs, and once it is
        // gone nothing of the test's own answers there. ConfigFor needs a running server, so the
        // configuration below is filled in by hand.
        RecordingServer gone([](const std::string&) { return std::nullopt; });
        base = gone.Base();
    }
    platform::AppConfig config;
    config.serviceBaseAddress = base;
    config.appToken = kToken;
    const ServiceAnswer answer = DataServiceClient(config).Search("abc", 1, "0");
    EXPECT_EQ(answer.text, "");
    EXPECT_EQ(answer.failure, ServiceFailure::Transport);
    EXPECT_FALSE(answer.reason.empty());
    // The reason may be shown or logged, so it must not carry the token, even for a request that
    // never reached a server.
    EXPECT_EQ(answer.reason.find(kToken), std::string::npos);
}

}  // namespace
}  // namespace korvex::dataservice
