/*
 * Runs whole searches against a sample service and compares what they report, written as lines of
 * text in order, with lines built from the same sample data. Each test passes its inputs through
 * the fixture to VideoSearch, which reports to a recorder; the service's own log of requests then
 * shows which cursors were asked for and how often. Recorder and search are tied by the fixture's
 * stop signal, so a test can end a search from within an event or from another thread. The request
 * log is shared within a test, so loops over cases clear it first.
 */
#include "EngineFixture.h"
#include "Recorders.h"
#include "app/engine/VideoSearch.h"
#include "tools/sampleservice/SampleData.h"

#include <algorithm>
#include <chrono>
#include <thread>

using korvex::engine::SearchEndReason;
using korvex::engine::SearchInputs;
using korvex::engine::SearchMode;
using korvex::engine::VideoSearch;
using korvex::sampleservice::FailureMode;
using korvex::sampleservice::SampleVideo;
using korvex::test::SearchRecorder;

namespace {

// The events of one keyword whose pages give `videos` ten at a time, as the search reports them.
std::vector<std::string> KeywordEvents(const std::string& keyword, const std::string& position,
                                       const std::vector<SampleVideo>& videos, int pages)
{
    // The position is given as "1/2", the first of two keywords, and is not to be confused with
    // the page count in the page lines.
    std::vector<std::string> events = {"keyword " + keyword + " " + position};
    for (int page = 1; page <= pages; ++page) {
        // With 23 videos, page 3 covers indexes 20 to 22, since last is capped at 23. With 5
        // videos, page 2 has first 10 and last 5; the sizes are unsigned, so the comparison below
        // is needed to write 0 instead of a wrapped difference.
        const std::size_t first = static_cast<std::size_t>(page - 1) * 10;
        const std::size_t last = std::min(videos.size(), first + 10);
        events.push_back("page " + keyword + " " + std::to_string(page) + "/" + std::to_string(pages) + ": " +
                         std::to_string(last > first ? last - first : 0));
        for (std::size_t i = first; i < last; ++i)
            events.push_back("video " + videos[i].awemeId);
    }
    return events;
}

// Taking the first list by value lets calls be nested, as the paging test does to chain two
// keywords and the end line.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

class VideoSearchEngineTest : public korvex::test::EngineFixture {
protected:
    // For tests that need nothing special of the recorder. It is given the fixture's stop signal,
    // and is returned with everything the search reported.
    SearchRecorder Search(SearchInputs inputs)
    {
        SearchRecorder recorder(stop);
        Run(std::move(inputs), recorder);
        return recorder;
    }

    // For tests that prepare the recorder themselves, such as setting stopOn before the search
    // starts. The search runs to its end inside this call, so the recorder can be read as soon as
    // it returns.
    void Run(SearchInputs inputs, SearchRecorder& recorder)
    {
        const korvex::engine::SearchEnd end = VideoSearch(std::move(inputs), config, fast).Run(recorder);
        EXPECT_EQ(end.reason, recorder.end.reason) << "Run returns what it reported";
    }
};

TEST_F(VideoSearchEngineTest, KeywordsArePagedInOrderEachWithTheCursorOfTheAnswerBefore)
{
    const SearchRecorder recorder = Search({{"美食", "火锅"}, SearchMode::Keyword, 3});
    const auto food = korvex::sampleservice::KeywordVideos("美食");
    const auto hotpot = korvex::sampleservice::KeywordVideos("火锅");
    EXPECT_EQ(recorder.events, Joined(Joined(KeywordEvents("美食", "1/2", food, 3),
                                             KeywordEvents("火锅", "2/2", hotpot, 3)),
                                      {"end finished"}));
    // The second keyword starts again at 0: a cursor belongs to one keyword's list and must not
    // carry over.
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "10", "20", "0", "10", "20"}));
    EXPECT_EQ(recorder.figures.videos, static_cast<long long>(food.size() + hotpot.size()));
    EXPECT_TRUE(recorder.end.lostPages.empty());

    // The cells of the rows: description (empty where the video has none), id and time.
    ASSERT_EQ(recorder.videos.size(), food.size() + hotpot.size());
    // Rows arrive in the order of the keywords, so the first food.size() of them are those of "美食"
    // and can be compared index by index.
    for (std::size_t i = 0; i < food.size(); ++i) {
        EXPECT_EQ(recorder.videos[i].description, food[i].desc.value_or("")) << i;
        EXPECT_EQ(recorder.videos[i].time, korvex::test::UtcTime(food[i].createTime)) << i;
    }
}

TEST_F(VideoSearchEngineTest, PlaceModeLooksEachPlaceUpThenPagesItsVideos)
{
    const std::string place = korvex::sampleservice::PlaceNames().front();
    const std::string placeId = korvex::sampleservice::PlaceIdFor(place);
    const SearchRecorder recorder = Search({{place}, SearchMode::Place, 2});
    std::vector<std::string> expected = KeywordEvents(place, "1/1", korvex::sampleservice::PlaceVideos(placeId), 2);
    // The place line comes after the keyword line and before the first page, hence the insertion
    // at index 1.
    expected.insert(expected.begin() + 1, "place " + place + " " + placeId);
    expected.push_back("end finished");
    EXPECT_EQ(recorder.events, expected);

    const auto requests = service.Requests();
    // One look-up and two pages. The look-up also carries a cursor of 0, which is why Cursors
    // below begins with two zeros.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].query.at("search_source"), "poi");
    EXPECT_EQ(requests[1].query.at("poi_id"), placeId);
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "0", "10"}));
}

TEST_F(VideoSearchEngineTest, AKeywordThatNamesNoPlaceEndsTheSearch)
{
    const std::string place = korvex::sampleservice::PlaceNames().front();
    // The second keyword is a real place, so the single request counted below proves that the
    // search ended at the first one instead of moving on.
    const SearchRecorder recorder = Search({{"zzz-no-such-place", place}, SearchMode::Place, 1});
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"keyword zzz-no-such-place 1/2", "end no place"}));
    EXPECT_EQ(recorder.end.keyword, "zzz-no-such-place");
    EXPECT_EQ(ApiRequests(), 1u);
}

TEST_F(VideoSearchEngineTest, PagesBelowOneFetchNothingButThePlace)
{
    const std::string place = korvex::sampleservice::PlaceNames().front();
    // Place mode with 0 pages still makes one request, the look-up; keyword mode makes none, and a
    // negative count behaves like 0.
    const struct {
        SearchMode mode;
        long long pages;
        std::size_t requests;
    } cases[] = {
        {SearchMode::Keyword, 0, 0},
        {SearchMode::Keyword, -3, 0},
        {SearchMode::Place, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        service.ClearRequests();
        const SearchRecorder recorder = Search({{place}, c.mode, c.pages});
        EXPECT_EQ(ApiRequests(), c.requests);
        EXPECT_TRUE(recorder.videos.empty());
        EXPECT_EQ(recorder.end.reason, SearchEndReason::Finished);
        EXPECT_EQ(recorder.figures.pages, 0);
    }
}

// The empty answer says "has_more" 0: no failure, and no further page is asked for.
TEST_F(VideoSearchEngineTest, AnAnswerWithoutVideosIsNoFailureAndEndsTheList)
{
    const SearchRecorder recorder = Search({{"novideos"}, SearchMode::Keyword, 2});
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"keyword novideos 1/1", "page novideos 1/2: 0",
                                                         "list ended novideos 1", "end finished"}));
    EXPECT_EQ(ApiRequests(), 1u);
    EXPECT_TRUE(recorder.end.lostPages.empty());
}

// A page that fails is asked again with its own cursor; one that fails every try ends its keyword's
// paging, and the search goes on with the next keyword.
TEST_F(VideoSearchEngineTest, FailedPagesAreAskedAgainAndLostPagesEndOnlyTheirKeyword)
{
    const std::string place = korvex::sampleservice::PlaceNames().front();
    // The first passFirst requests are answered, then count of them fail. A page gets three tries:
    // with passFirst 1 and count 3, cursor 0 succeeds, 10 is asked three times and lost, and the
    // next keyword starts at 0. With count 1 the second try of 10 succeeds, so nothing is lost.
    const struct {
        const char* name;
        FailureMode mode;
        int passFirst;
        int count;
        SearchMode searchMode;
        std::vector<std::string> cursors;
        std::vector<std::string> lost;  // the lost pages, as the user is told them
    } cases[] = {
        {"once", FailureMode::Error, 1, 1, SearchMode::Keyword, {"0", "10", "10", "0", "10"}, {}},
        {"every try", FailureMode::Error, 1, 3, SearchMode::Keyword, {"0", "10", "10", "10", "0", "10"},
         {"“美食” 第 2 页：数据服务返回 HTTP 500（sample failure mode: error）"}},
        {"not JSON", FailureMode::Broken, 0, 3, SearchMode::Keyword, {"0", "0", "0", "0", "10"},
         {"“美食” 第 1 页：数据服务返回的内容不是 JSON"}},
        {"place look-up", FailureMode::Error, 0, 3, SearchMode::Place, {"0", "0", "0", "0", "0", "10"},
         {"“美食” 地点：数据服务返回 HTTP 500（sample failure mode: error）"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.ClearRequests();
        FailRequests(c.mode, c.passFirst, c.count);
        // In place mode the second input must name a place, or the search would end for that
        // reason and not as Finished.
        const std::string second = c.searchMode == SearchMode::Place ? place : "火锅";
        const SearchRecorder recorder = Search({{"美食", second}, c.searchMode, 2});
        EXPECT_EQ(Cursors(), c.cursors);
        std::vector<std::string> lost;
        for (const auto& page : recorder.end.lostPages)
            lost.push_back(korvex::engine::LostPageText(page));
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(recorder.figures.lostPages, static_cast<long long>(c.lost.size()));
        EXPECT_EQ(recorder.end.reason, SearchEndReason::Finished);
        // The second keyword is searched whole whatever happened to the first.
        EXPECT_EQ(recorder.events[recorder.events.size() - 2].substr(0, 6), "video ");
    }
}

TEST_F(VideoSearchEngineTest, AStopDuringAnEventEndsTheSearchRightAfterIt)
{
    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    SearchRecorder recorder(stop);
    // The third of the page's ten videos triggers the stop. The other seven are already fetched
    // but must not be reported, and neither page 2 nor the second keyword is requested.
    recorder.stopOn = "video " + videos[2].awemeId;
    Run({{"美食", "火锅"}, SearchMode::Keyword, 3}, recorder);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"keyword 美食 1/2", "page 美食 1/3: 10",
                                                         "video " + videos[0].awemeId, "video " + videos[1].awemeId,
                                                         "video " + videos[2].awemeId, "end stopped"}));
    EXPECT_EQ(ApiRequests(), 1u);
}

TEST_F(VideoSearchEngineTest, AStopWhileTheServiceHoldsTheAnswerEndsTheSearchPromptly)
{
    // The first request is answered and, with a count of -1, the ones after it hang. The ten
    // videos of page 1 are therefore reported before the stop and stay in the recorder.
    FailRequests(FailureMode::Hang, 1, -1);
    // The second request is held by the service for as long as it runs.
    std::jthread stopper = StopAtApiRequest(2);
    const auto start = std::chrono::steady_clock::now();
    // Built without the stop signal, as the stop comes from the other thread here and not from an
    // event.
    SearchRecorder recorder;
    Run({{"美食"}, SearchMode::Keyword, 3}, recorder);
    EXPECT_EQ(recorder.end.reason, SearchEndReason::Stopped);
    EXPECT_EQ(recorder.videos.size(), 10u);
    EXPECT_EQ(ApiRequests(), 2u);
    // Without the stop the held request would take a minute to time out, three times over.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}
