#include "dataservice/DataServiceClient.h"
#include "RecordingServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvex::dataservice {
namespace {

using testing::RecordingServer;
using testing::Response;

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
    const std::string request = server.Requests().back();
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

class DataServiceClientTest : public ::testing::Test {
protected:
    RecordingServer server{[this](const std::string&) { return Response("200 OK", {}, answer); }};
    std::string answer = "{\"result\":{}}";
    DataServiceClient client{ConfigFor(server)};
};

TEST_F(DataServiceClientTest, SearchKeywordParameter)
{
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

TEST_F(DataServiceClientTest, AnswersAreValidUtf8Texts)
{
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string body;
        std::string text;
    } cases[] = {
        {"{\"result\":{\"comments\":[{\"text\":\"\xE5\xA5\xBD \xF0\x9F\x98\x80\"}]}}",
         "{\"result\":{\"comments\":[{\"text\":\"\xE5\xA5\xBD \xF0\x9F\x98\x80\"}]}}"},
        {"", ""},
        {"not json", "not json"},
        {"{\"result\":{\"cursor\":", "{\"result\":{\"cursor\":"},
        {"bad \xC3\xC0 bytes", "bad " + fffd + fffd + " bytes"},
        {std::string("before\0after", 12), "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        answer = c.body;
        EXPECT_EQ(client.Search("k", 1, "0"), c.text);
        EXPECT_EQ(client.GetComments("1", "0"), c.text);
        EXPECT_EQ(client.GetPlaceVideos("1", "0"), c.text);
    }
}

TEST_F(DataServiceClientTest, LargeAnswer)
{
    answer = "{\"result\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
    EXPECT_EQ(client.GetComments("1", "0"), answer);
}

TEST(DataServiceClient, WorkersWithClientsOfTheirOwnRequestAtTheSameTime)
{
    RecordingServer server([](const std::string& request) -> std::optional<std::string> {
        const std::size_t id = request.find("aweme_id=");
        return Response("200 OK", {}, request.substr(id, request.find('&', id) - id));
    });
    const auto work = [&](const std::string& id, bool& allRight) {
        DataServiceClient client(ConfigFor(server));
        for (int i = 0; i < 20; ++i)
            allRight = allRight && client.GetComments(id, std::to_string(i)) == "aweme_id=" + id;
    };
    bool firstRight = true;
    bool secondRight = true;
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
    config.serviceBaseAddress += "/";
    DataServiceClient(config).GetComments("1", "0");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(server.Requests()[0].starts_with("GET /api.php?type=comment&aweme_id=1&cursor=0 HTTP/1.1\r\n"));
}

TEST(DataServiceClient, UnreachableServiceGivesAnEmptyText)
{
    std::string base;
    {
        RecordingServer gone([](const std::string&) { return std::nullopt; });
        base = gone.Base();
    }
    platform::AppConfig config;
    config.serviceBaseAddress = base;
    config.appToken = kToken;
    EXPECT_EQ(DataServiceClient(config).Search("abc", 1, "0"), "");
}

}  // namespace
}  // namespace korvex::dataservice
