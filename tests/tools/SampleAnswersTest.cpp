/*
 * Asks a running sample service for searches, places and comments over HTTP and compares the JSON
 * answers with literal values and with helpers such as KeywordVideos, PlaceIdFor and RegionFor.
 * Where the status matters, tests call Api and check that there is a result before using it;
 * otherwise they read the document from ApiJson. Lists are walked by passing the cursor of one
 * answer into the next query. The comment tests first replace the service's settings to choose how
 * much one page holds.
 */
#include "tests/tools/SampleServiceFixture.h"

#include <set>

namespace korvex::sampleservice {
namespace {

using testing::EncodeKeyword;
using testing::SampleServiceTest;

// Returns a marker text when the member is absent or no string, because rapidjson asserts on a
// wrong access. A number counts as missing too, so comparing with an expected text also checks the
// JSON type.
std::string Text(const rapidjson::Value& object, const char* member)
{
    if (!object.IsObject() || !object.HasMember(member) || !object[member].IsString())
        return "<missing>";
    return object[member].GetString();
}

// Only the keyword is encoded; source and cursor go in as they are, which lets a test send a
// malformed cursor.
std::string SearchQuery(const std::string& keyword, const char* source, const std::string& cursor)
{
    return "type=search&keyword=" + EncodeKeyword(keyword) + "&search_source=" + source + "&cursor=" + cursor;
}

// Follows the cursors from "0" for `pages` pages; returns the page sizes and every item's id.
struct Walk {
    std::vector<std::size_t> sizes;
    std::vector<std::string> ids;
    // The cursor each page returned, not the one it was asked with.
    std::vector<std::string> cursors;
};

// Asks for `pages` pages even after an empty one, so a test can see that the end of a list
// repeats. The strings are copied out since each JSON document lives for one round only.
template <typename QueryFor>
Walk FollowCursors(SampleServiceTest& test, const char* list, const char* idMember, int pages, QueryFor queryFor)
{
    Walk walk;
    std::string cursor = "0";
    for (int page = 0; page < pages; ++page) {
        const auto document = test.ApiJson(queryFor(cursor));
        const auto& result = document["result"];
        const auto& items = result[list];
        walk.sizes.push_back(items.Size());
        for (const auto& item : items.GetArray())
            walk.ids.push_back(Text(item, idMember));
        cursor = Text(result, "cursor");
        walk.cursors.push_back(cursor);
    }
    return walk;
}

using SampleAnswers = SampleServiceTest;

TEST_F(SampleAnswers, KeywordSearchPagesThroughTheKeywordsVideos)
{
    const auto first = ApiJson(SearchQuery("美食", "video_search", "0"));
    const auto& video = first["result"]["aweme_list"][0];
    EXPECT_EQ(Text(video, "desc"), "样例视频1：美食");
    EXPECT_TRUE(video["create_time"].IsInt64());
    EXPECT_EQ(Text(video, "aweme_id").size(), 19u);
    EXPECT_EQ(Text(video, "aweme_id"), KeywordVideos("美食")[0].awemeId);

    const auto walk = FollowCursors(*this, "aweme_list", "aweme_id", 5,
                                    [](const std::string& c) { return SearchQuery("美食", "video_search", c); });
    // 25 videos in pages of 10: the third page holds the remaining 5, and from there the cursor
    // stays at 25 with empty pages.
    EXPECT_EQ(walk.sizes, (std::vector<std::size_t>{10, 10, 5, 0, 0}));
    EXPECT_EQ(walk.cursors, (std::vector<std::string>{"10", "20", "25", "25", "25"}));
    // Overlapping pages would repeat ids and make the set smaller than the constant.
    EXPECT_EQ(std::set<std::string>(walk.ids.begin(), walk.ids.end()).size(), std::size_t(kVideosPerKeyword));

    // The eighth video has no description; other keywords get other videos.
    const auto second = ApiJson(SearchQuery("美食", "video_search", "0"));
    EXPECT_FALSE(second["result"]["aweme_list"][7].HasMember("desc"));
    EXPECT_NE(KeywordVideos("旅游")[0].awemeId, KeywordVideos("美食")[0].awemeId);
}

TEST_F(SampleAnswers, EmptyAndNoVideoKeywordsFindNothing)
{
    for (const char* keyword : {"", "novideos"}) {
        const auto document = ApiJson(SearchQuery(keyword, "video_search", "0"));
        EXPECT_EQ(document["result"]["aweme_list"].Size(), 0u) << keyword;
    }
}

TEST_F(SampleAnswers, EmptyCursorIsTheFirstPageAndGarbageIsRefused)
{
    const auto document = ApiJson(SearchQuery("abc", "video_search", ""));
    EXPECT_EQ(document["result"]["aweme_list"].Size(), 10u);
    auto refused = Api(SearchQuery("abc", "video_search", "ten"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_TRUE(testing::ParseJson(refused->body).HasMember("error"));
}

TEST_F(SampleAnswers, PlaceSearchFindsKnownPlacesOnly)
{
    // An unknown keyword still gets a list, though an empty one, while an empty keyword gets an
    // answer without the member.
    const struct {
        const char* keyword;
        bool hasList;
        bool found;
    } cases[] = {
        {"杭州", true, true}, {"杭州西湖", true, true}, {"beijing", true, true},
        {"火星", true, false}, {"abc", true, false},   {"", false, false},
    };
    for (const auto& c : cases) {
        const auto document = ApiJson(SearchQuery(c.keyword, "poi", "0"));
        const auto& result = document["result"];
        // Must stop the test on a mismatch: indexing a member that isn't there would trip
        // rapidjson's assertion.
        ASSERT_EQ(result.HasMember("poi_info_list"), c.hasList) << c.keyword;
        if (!c.hasList)
            continue;
        ASSERT_EQ(result["poi_info_list"].Size(), c.found ? 1u : 0u) << c.keyword;
        if (c.found) {
            EXPECT_EQ(Text(result["poi_info_list"][0]["simple_poi_info"], "poi_id"), PlaceIdFor(c.keyword));
        }
    }
    EXPECT_FALSE(PlaceIdFor("杭州").empty());
    EXPECT_NE(PlaceIdFor("杭州"), PlaceIdFor("北京"));
}

TEST_F(SampleAnswers, PlaceVideosPageThroughThePlacesVideos)
{
    const std::string poiId = PlaceIdFor("成都");
    const auto walk = FollowCursors(*this, "aweme_list", "aweme_id", 3,
                                    [&](const std::string& c) { return "type=getaweme&poi_id=" + poiId + "&cursor=" + c; });
    // 18 videos make pages of 10 and 8; the third page proves the end.
    EXPECT_EQ(walk.sizes, (std::vector<std::size_t>{10, 8, 0}));
    const auto first = ApiJson("type=getaweme&poi_id=" + poiId + "&cursor=0");
    EXPECT_EQ(Text(first["result"]["aweme_list"][0], "desc"), "样例地点视频1：成都");
    EXPECT_EQ(ApiJson("type=getaweme&poi_id=&cursor=0")["result"]["aweme_list"].Size(), 0u);
}

TEST_F(SampleAnswers, CommentsCarryHardTextsAndSomeMissingFields)
{
    // The lambda is called on the spot, to change one setting and keep the defaults of the others.
    service->SetSettings([] {
        ServiceSettings settings;
        settings.commentsPerPage = 6;
        return settings;
    }());
    const auto document = ApiJson("type=comment&aweme_id=7001&cursor=0");
    const auto& comments = document["result"]["comments"];
    // Guards the fixed indices 0 to 5 below; each of these comments has a peculiarity of its own.
    ASSERT_EQ(comments.Size(), 6u);
    EXPECT_EQ(Text(document["result"], "cursor"), "6");

    EXPECT_EQ(Text(comments[0], "text"), "样例评论1：拍得真好😀👍");
    EXPECT_EQ(Text(comments[0]["user"], "nickname"), "样例用户1🌸");
    EXPECT_TRUE(comments[0]["create_time"].IsInt64());
    EXPECT_EQ(Text(comments[1], "text"), "他说\"太棒了\"，还有'单引号'和\\反斜杠 2");
    const std::string longUid = Text(comments[2]["user"], "uid");
    EXPECT_EQ(longUid.size(), 20u);
    // Leading zeros would be lost if a client took the uid for a number.
    EXPECT_EQ(longUid.substr(0, 2), "00");
    // These 20 digits exceed a signed 64-bit integer, whose largest value is 9223372036854775807.
    EXPECT_NE(Text(comments[2], "text").find("12345678901234567890"), std::string::npos);
    EXPECT_FALSE(comments[3].HasMember("text"));
    EXPECT_FALSE(comments[3]["user"].HasMember("nickname"));
    // The suffix makes RegionFor return an empty text; the first commenter is the counterexample.
    EXPECT_TRUE(Text(comments[4]["user"], "sec_uid").ends_with(kNoRegionSuffix));
    EXPECT_TRUE(RegionFor(Text(comments[4]["user"], "sec_uid")).empty());
    EXPECT_FALSE(RegionFor(Text(comments[0]["user"], "sec_uid")).empty());
    EXPECT_FALSE(comments[5].HasMember("user"));
    EXPECT_FALSE(comments[5].HasMember("create_time"));

    const auto walk = FollowCursors(*this, "comments", "text", 5,
                                    [](const std::string& c) { return "type=comment&aweme_id=7001&cursor=" + c; });
    // Four pages of 6 give 24 comments, and the fifth is empty. Items without a text still count
    // in the sizes.
    EXPECT_EQ(walk.sizes, (std::vector<std::size_t>{6, 6, 6, 6, 0}));
}

// Comment ids let a comment collected again be told apart without hashing; a commenter met twice
// lets region lookups be shared.
TEST_F(SampleAnswers, CommentsWithAUserHaveIdsAndSomeCommentersComeBack)
{
    service->SetSettings([] {
        ServiceSettings settings;
        settings.commentsPerPage = kCommentsPerVideo;
        return settings;
    }());
    const auto document = ApiJson("type=comment&aweme_id=7001&cursor=0");
    const auto& comments = document["result"]["comments"];
    ASSERT_EQ(comments.Size(), static_cast<rapidjson::SizeType>(kCommentsPerVideo));
    std::set<std::string> cids;
    for (rapidjson::SizeType i = 0; i < comments.Size(); ++i) {
        const bool hasUser = comments[i].HasMember("user");
        EXPECT_EQ(comments[i].HasMember("cid"), hasUser) << i;
        if (!hasUser)
            continue;
        const std::string cid = Text(comments[i], "cid");
        EXPECT_EQ(cid.size(), 19u) << i;
        EXPECT_EQ(cid.find_first_not_of("0123456789"), std::string::npos) << cid;
        cids.insert(cid);
    }
    // One comment in six has no user and so no id: of 24 comments 4 drop out and 20 distinct ids
    // remain. A repeated id would make the set smaller.
    EXPECT_EQ(cids.size(), static_cast<std::size_t>(kCommentsPerVideo - kCommentsPerVideo / 6));
    EXPECT_NE(Text(ApiJson("type=comment&aweme_id=7002&cursor=0")["result"]["comments"][0], "cid"),
              Text(comments[0], "cid"));

    // Counted from 0, comments 6 and 18 come from the commenters of 0 and 12, with another text.
    for (const auto& [again, first] : {std::pair{6u, 0u}, std::pair{18u, 12u}}) {
        for (const char* member : {"sec_uid", "uid", "nickname"})
            EXPECT_EQ(Text(comments[again]["user"], member), Text(comments[first]["user"], member)) << again << member;
        EXPECT_NE(Text(comments[again], "text"), Text(comments[first], "text"));
    }
    std::set<std::string> commenters;
    for (const auto& comment : comments.GetArray())
        if (comment.HasMember("user"))
            commenters.insert(Text(comment["user"], "sec_uid"));
    // With all ids distinct, their number is that of the comments with a user; the two returning
    // commenters are taken off, so 20 ids mean 18 commenters.
    EXPECT_EQ(commenters.size(), cids.size() - 2);
}

// Most comments carry the commenter's province as "ip_label", the one the profile page shows; a
// comment without a user one of its own; comment 2, 8, ... none, and 5, 11, ... an empty one.
TEST_F(SampleAnswers, CommentsCarryTheirCommentersIpLabelMostly)
{
    service->SetSettings([] {
        ServiceSettings settings;
        settings.commentsPerPage = 6;
        return settings;
    }());
    const auto document = ApiJson("type=comment&aweme_id=7001&cursor=0");
    const auto& comments = document["result"]["comments"];
    ASSERT_EQ(comments.Size(), 6u);
    EXPECT_FALSE(comments[1].HasMember("ip_label"));
    EXPECT_EQ(Text(comments[4], "ip_label"), "");
    for (rapidjson::SizeType i : {0u, 2u, 3u}) {
        const std::string region = korvex::sampleservice::RegionFor(Text(comments[i]["user"], "sec_uid"));
        // The label is the bare province; the profile text has a fixed prefix before it, which is
        // added here to compare the two.
        EXPECT_EQ("IP属地：" + Text(comments[i], "ip_label"), region) << i;
    }
    EXPECT_FALSE(Text(comments[5], "ip_label").empty()) << "no user, a label all the same";
}

// A benchmark's long list: every comment of a video in pages, each with an id of its own.
TEST_F(SampleAnswers, AVideoCanHaveAThousandComments)
{
    service->SetSettings([] {
        ServiceSettings settings;
        settings.commentsPerPage = 200;
        settings.commentsPerVideo = 1000;
        return settings;
    }());
    std::set<std::string> cids;
    std::size_t read = 0;
    // The pages start at 0, 200 and so on to 800; the sixth, at 1000, must add nothing to the 1000
    // read.
    for (int page = 0; page < 6; ++page) {
        const auto document = ApiJson("type=comment&aweme_id=7001&cursor=" + std::to_string(page * 200));
        const auto& comments = document["result"]["comments"];
        read += comments.Size();
        for (const auto& comment : comments.GetArray())
            if (comment.HasMember("cid"))
                cids.insert(Text(comment, "cid"));
    }
    EXPECT_EQ(read, 1000u);
    // Integer division gives 166, so 834 ids are expected.
    EXPECT_EQ(cids.size(), 1000u - 1000u / 6) << "every sixth has no user, and so no cid";
}

TEST_F(SampleAnswers, UnknownRequestsGetJsonErrors)
{
    // A type the service refuses, no type at all, and a search with a source it refuses.
    for (const char* query : {"type=video&cursor=0", "cursor=0", "type=search&keyword=YWJj&search_source=x&cursor=0"}) {
        auto result = Api(query);
        ASSERT_TRUE(result) << query;
        EXPECT_EQ(result->status, 400) << query;
        EXPECT_TRUE(testing::ParseJson(result->body).HasMember("error")) << query;
    }
}

TEST_F(SampleAnswers, TokenIsChecked)
{
    // Near misses are refused like an empty token: the third value has only 31 characters, the
    // fourth is written in capitals.
    const struct {
        const char* token;
        int status;
    } cases[] = {
        {kSampleAppToken, 200},
        {"", 403},
        {"3c9f0d81e2b74a56c08f1d3e9b2a7c6", 403},
        {"3C9F0D81E2B74A56C08F1D3E9B2A7C64", 403},
    };
    for (const auto& c : cases) {
        auto result = Api("type=comment&aweme_id=1&cursor=0", c.token);
        ASSERT_TRUE(result) << c.token;
        EXPECT_EQ(result->status, c.status) << c.token;
        if (c.status == 403) {
            EXPECT_EQ(Text(testing::ParseJson(result->body), "error"), "APP-TOKEN missing or wrong");
        }
    }
}

// Builds a service of its own, as the fixture's one accepts kSampleAppToken.
TEST(SampleServiceToken, AnotherTokenCanBeRequired)
{
    SampleDataService service("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(service.Start(0));
    httplib::Client client("127.0.0.1", service.Port());
    const auto withDefault = client.Get("/api.php?type=comment&aweme_id=1&cursor=0", {{"APP-TOKEN", kSampleAppToken}});
    const auto withOwn = client.Get("/api.php?type=comment&aweme_id=1&cursor=0",
                                    {{"APP-TOKEN", "0123456789abcdef0123456789abcdef"}});
    ASSERT_TRUE(withDefault && withOwn);
    // The given token replaces the default one and does not add to it.
    EXPECT_EQ(withDefault->status, 403);
    EXPECT_EQ(withOwn->status, 200);
}

}  // namespace
}  // namespace korvex::sampleservice
