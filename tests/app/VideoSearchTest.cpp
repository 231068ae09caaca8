/*
 * Runs video searches from the window's start button against a local sample service and compares
 * the requests that service recorded with the rows, messages and status line in the window. A test
 * first sets how the service answers, then calls Search, which returns while the worker is still
 * running, and reads the results after WaitForSearchEnd. The cursors show the paging rule: a
 * failed page is asked up to three times with its own cursor, then its keyword is given up and the
 * next one starts. Lost pages are gathered into one message at the end.
 */
#include "UtcText.h"
#include "WorkflowFixture.h"
#include "app/ProgressStatusLine.h"
#include "app/ReportList.h"
#include "app/engine/ProgressText.h"
#include "tools/sampleservice/SampleData.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using korvex::sampleservice::FailureMode;
using korvex::sampleservice::RecordedRequest;
using korvex::test::PumpUntil;
using korvex::test::Utf8;
using korvex::test::UtcText;

class VideoSearchTest : public korvex::test::WorkflowFixture {
protected:
    // The ready flag is set after the base set-up, so the tests need not wait for a browser.
    void SetUp() override
    {
        WorkflowFixture::SetUp();
        state.browserReady = true;
    }

    // Fills the boxes and clicks as a user would. The same button stops a running search, so the
    // one before must have ended, or this click would stop it instead of starting another.
    void Search(const char* keywords, const char* pages, bool byPlace = false)
    {
        Find<QPlainTextEdit>("编辑框_搜索关键词")->setPlainText(Utf8(keywords));
        Find<QLineEdit>("编辑框_视频页数")->setText(Utf8(pages));
        Find<QRadioButton>(byPlace ? "单选框2" : "单选框1")->setChecked(true);
        QTest::mouseClick(StartButton(), Qt::LeftButton);
    }

    // Rows, messages and the button are final only once this has returned true, so callers assert
    // it before they look at them.
    bool WaitForSearchEnd()
    {
        return korvex::test::WaitForWorker(state.searchWorker);
    }

    QPushButton* StartButton() { return Find<QPushButton>("按钮_开始"); }

    // The status line along the window's bottom, read now.
    std::string StatusLine()
    {
        auto* line = Find<korvex::app::ProgressStatusLine>("状态栏");
        line->Refresh();
        return line->FullText().toStdString();
    }

    // Keeps just the calls to the API path, so that other requests to the service do not disturb
    // the counts and indexes in the tests.
    std::vector<RecordedRequest> ApiRequests()
    {
        std::vector<RecordedRequest> api;
        for (const RecordedRequest& request : service.Requests())
            if (request.path == "/api.php")
                api.push_back(request);
        return api;
    }

    // The cursor of every API request, in order.
    std::vector<std::string> Cursors()
    {
        std::vector<std::string> cursors;
        // The placeholder keeps a request without a cursor apart from one with an empty cursor,
        // and avoids the exception that at() throws for a missing key.
        for (const RecordedRequest& request : ApiRequests())
            cursors.push_back(request.query.count("cursor") ? request.query.at("cursor") : "(none)");
        return cursors;
    }

    // `count` requests (every one when negative) get `mode` after the first `passFirst` are answered.
    void FailRequests(FailureMode mode, int passFirst, int count)
    {
        // Starts from the current settings, so an answer shape or status set earlier stays. With
        // passFirst 1 and count 1, the first request is answered, the second fails and the third
        // is answered again.
        auto settings = service.Settings();
        settings.mode = mode;
        settings.passFirst = passFirst;
        settings.remaining = count;
        service.SetSettings(settings);
    }
};

TEST_F(VideoSearchTest, KeywordModeFetchesEveryPageWithTheCursorItWasGiven)
{
    // Rows already in the list show that a search appends and goes on numbering: the first video
    // lands in row 3 and is shown as number 4.
    for (int i = 0; i < 3; ++i)
        window->VideoList()->InsertRow();
    Search("美食", "2");
    // The click itself changes the text; no events are pumped between the two.
    EXPECT_EQ(StartButton()->text(), Utf8("停止获取列表"));
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));

    const auto requests = ApiRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.at("type"), "search");
    EXPECT_EQ(requests[0].query.at("search_source"), "video_search");
    EXPECT_EQ(requests[0].keyword, "美食");
    EXPECT_EQ(requests[0].query.at("cursor"), "0");
    // A page holds ten videos, and the second request carries the cursor that the first answer
    // gave.
    EXPECT_EQ(requests[1].query.at("cursor"), "10");
    EXPECT_TRUE(requests[0].tokenAccepted);

    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    auto* list = window->VideoList();
    ASSERT_EQ(list->RowCount(), 3 + 20);
    for (int i = 0; i < 20; ++i) {
        const int row = 3 + i;
        EXPECT_EQ(list->Cell(row, 0), QString::number(row + 1));
        // A video without a description leaves the cell empty.
        EXPECT_EQ(list->Cell(row, 1), QString::fromStdString(videos[i].desc.value_or("")));
        EXPECT_EQ(list->Cell(row, 2), QString::fromStdString(videos[i].awemeId));
        EXPECT_EQ(list->Cell(row, 3), Utf8("采集完成"));
        // The expected text is in UTC, so this comparison holds only when the test runs with
        // TZ=UTC.
        EXPECT_EQ(list->Cell(row, 4), UtcText(videos[i].createTime));
    }
}

TEST_F(VideoSearchTest, PlaceModeLooksThePlaceUpThenListsItsVideos)
{
    const std::string place = korvex::sampleservice::PlaceNames().front();
    Search(place.c_str(), "1", true);
    ASSERT_TRUE(WaitForSearchEnd());
    const auto requests = ApiRequests();
    // Looking the place up costs one request of its own and does not count as a page: one page
    // asked for makes two requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.at("type"), "search");
    EXPECT_EQ(requests[0].query.at("search_source"), "poi");
    EXPECT_EQ(requests[1].query.at("type"), "getaweme");
    // The id comes from the answer to the first request, so the lookup has to finish before the
    // listing can start.
    EXPECT_EQ(requests[1].query.at("poi_id"), korvex::sampleservice::PlaceIdFor(place));
    EXPECT_EQ(requests[1].query.at("cursor"), "0");
    EXPECT_EQ(window->VideoList()->RowCount(), 10);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(VideoSearchTest, PlaceModeWithoutAPlaceSaysSoAndStops)
{
    // The second line is there to show that an unknown place ends the whole search: just one
    // request is made, and the second keyword is never looked up.
    Search("zzz-no-such-place\n美食", "1", true);
    ASSERT_TRUE(WaitForSearchEnd());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, Utf8("未查到相关关键词信息"));
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Error);
    EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));
    EXPECT_EQ(ApiRequests().size(), 1u);
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
}

TEST_F(VideoSearchTest, PagesThatAreNoPositiveNumberFetchNothingButThePlace)
{
    const std::string place = korvex::sampleservice::PlaceNames().front();
    // The place is looked up before the page count matters, so "0" still costs one request in
    // place mode and none in keyword mode. The table keeps pointers into the place string, which
    // therefore has to outlive it.
    const struct {
        const char* keywords;
        const char* pages;
        bool byPlace;
        std::size_t requests;
    } cases[] = {
        {"美食", "0", false, 0},
        {"美食", "abc", false, 0},
        {place.c_str(), "0", true, 1},
    };
    for (const auto& c : cases) {
        // The service keeps recording across searches; without this the counts of the rounds would
        // add up.
        service.ClearRequests();
        Search(c.keywords, c.pages, c.byPlace);
        ASSERT_TRUE(WaitForSearchEnd());
        EXPECT_EQ(ApiRequests().size(), c.requests) << c.keywords << " " << c.pages;
        EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));
    }
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
}

TEST_F(VideoSearchTest, EveryLineIsSearchedButNoneAfterTheLastBreak)
{
    // The text splits into "a", an empty line and "b". The empty line is searched like any other,
    // while the break after "b" starts no fourth keyword.
    Search("a\r\n\nb\n", "1");
    ASSERT_TRUE(WaitForSearchEnd());
    const auto requests = ApiRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].keyword, "a");
    EXPECT_EQ(requests[1].keyword, "");
    // The parameter is sent with an empty value and not left out; at() would throw if it were
    // missing.
    EXPECT_EQ(requests[1].query.at("keyword"), "");
    EXPECT_EQ(requests[2].keyword, "b");
}

TEST_F(VideoSearchTest, StopWhileTheServiceHoldsAnAnswerEndsItPromptlyAndKeepsTheRows)
{
    Search("美食", "3");
    // The first page has to be in the list before the service is told to hang, or there would be
    // no rows for the stop to keep.
    ASSERT_TRUE(PumpUntil([&] { return window->VideoList()->RowCount() >= 10; }));
    auto settings = service.Settings();
    settings.mode = FailureMode::Hang;
    service.SetSettings(settings);
    // Waiting for a second request makes sure the stop comes after the search has gone on to
    // another page.
    ASSERT_TRUE(PumpUntil([&] { return ApiRequests().size() >= 2; }));

    QTest::mouseClick(StartButton(), Qt::LeftButton);
    // The button is back at once, before the worker has ended, so its text alone does not tell
    // that the search is over.
    EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));
    // The service never answers; the transfer is abandoned on the stop.
    ASSERT_TRUE(korvex::test::WaitForWorker(state.searchWorker, std::chrono::seconds(30)));
    EXPECT_EQ(window->VideoList()->RowCount(), 10);
    EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));
    // A transfer given up because of a stop is not reported as a lost page.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(VideoSearchTest, AFailedMiddlePageIsAskedAgainWithItsCursorSoNoRowRepeatsOrGoesMissing)
{
    FailRequests(FailureMode::Error, 1, 1);
    Search("美食", "3");
    ASSERT_TRUE(WaitForSearchEnd());
    // The request for cursor 10 fails once and is repeated unchanged. Going on to 20 would lose
    // ten videos, and starting over at 0 would list ten twice.
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "10", "10", "20"}));
    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    ASSERT_EQ(window->VideoList()->RowCount(), static_cast<int>(videos.size()));
    for (std::size_t i = 0; i < videos.size(); ++i)
        EXPECT_EQ(window->VideoList()->Cell(static_cast<int>(i), 2), QString::fromStdString(videos[i].awemeId)) << i;
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(VideoSearchTest, APageThatFailsEveryTryEndsItsKeywordAndTheSearchTellsOnceAtItsEnd)
{
    // The first page passes, then three failures use up all tries of the second page. The service
    // answers normally again in time for the next keyword.
    FailRequests(FailureMode::Error, 1, 3);
    Search("美食\n火锅", "2");
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "10", "10", "10", "0", "10"}));
    // Ten rows from the first keyword's good page stay, and the second keyword adds its full
    // twenty.
    EXPECT_EQ(window->VideoList()->RowCount(), 10 + 20);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString text = dialogs.messages[0].text;
    EXPECT_TRUE(text.startsWith(Utf8("部分页面获取失败："))) << text.toStdString();
    EXPECT_TRUE(text.contains(Utf8("美食")) && text.contains("HTTP 500")) << text.toStdString();
    // The message names just the keyword that lost a page, not the one that came through.
    EXPECT_FALSE(text.contains(Utf8("火锅"))) << text.toStdString();
    EXPECT_EQ(dialogs.messages[0].icon, korvex::platform::MessageIcon::Error);
    EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));
    // Losing a page does not make the search a failed one as long as videos came: it still ends as
    // completed, with the lost page counted.
    EXPECT_TRUE(StatusLine().starts_with("搜索完成 · 视频 30 · 1 页获取失败 · 用时 ")) << StatusLine();
}

TEST_F(VideoSearchTest, AnswersThatAreNoJsonOrNoSuccessAreAskedAgainThenToldInOneMessage)
{
    // A broken body and an empty one both fail as JSON, while an error status is reported by its
    // number.
    const struct {
        FailureMode mode;
        const char* reason;
    } cases[] = {
        {FailureMode::Broken, "JSON"},
        {FailureMode::Empty, "JSON"},
        {FailureMode::Error, "HTTP 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        service.ClearRequests();
        // Messages pile up in the fixture as well, and each round expects exactly one.
        dialogs.messages.clear();
        FailRequests(c.mode, 0, -1);
        Search("美食\n火锅", "2");
        ASSERT_TRUE(WaitForSearchEnd());
        // Three tries of each keyword's first page, always with its own cursor; paging then ends.
        EXPECT_EQ(Cursors(), (std::vector<std::string>{"0", "0", "0", "0", "0", "0"}));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(Utf8("部分页面获取失败："))) << text.toStdString();
        EXPECT_TRUE(text.contains(Utf8("美食")) && text.contains(Utf8("火锅")) && text.contains(Utf8(c.reason)))
            << text.toStdString();
        // Nothing came: the search failed, and says why.
        EXPECT_TRUE(StatusLine().starts_with("搜索失败 · 视频 0 · 2 页获取失败 · 用时 ")) << StatusLine();
        // Both keywords fail, and the status line quotes the later of the two, here the first page
        // of the second keyword.
        EXPECT_NE(StatusLine().find("上次失败：“火锅” 第 1 页："), std::string::npos) << StatusLine();
    }
    EXPECT_EQ(window->VideoList()->RowCount(), 0);

    // The next search that goes well shows no failure of the one before.
    FailRequests(FailureMode::Normal, 0, -1);
    // The settings were put back to normal first, since the failures above were set to go on
    // without end.
    Search("美食", "1");
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_TRUE(StatusLine().starts_with("搜索完成 · 视频 10 · 用时 ")) << StatusLine();
    EXPECT_EQ(StatusLine().find("上次失败"), std::string::npos) << StatusLine();
}

// The empty answer says "has_more" 0: an honest end, and no second page is asked for.
TEST_F(VideoSearchTest, AnAnswerWithoutVideosIsNoFailure)
{
    Search("novideos", "2");
    ASSERT_TRUE(WaitForSearchEnd());
    EXPECT_EQ(ApiRequests().size(), 1u);
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(VideoSearchTest, APlaceTheServiceFailedToLookUpIsTheLostPageMessageNotNoPlace)
{
    FailRequests(FailureMode::Error, 0, -1);
    Search(korvex::sampleservice::PlaceNames().front().c_str(), "1", true);
    ASSERT_TRUE(WaitForSearchEnd());
    // Three tries of the lookup and no listing request, since there is no place id to list by. A
    // lookup that failed says nothing about whether the place exists, so it must not end in the
    // message for an unknown place.
    EXPECT_EQ(ApiRequests().size(), 3u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(Utf8("部分页面获取失败："))) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(StartButton()->text(), Utf8("获取视频列表"));
}

// The service sends the client on to a second service: the APP-TOKEN must not follow.
TEST_F(VideoSearchTest, TheTokenIsNotSentAcrossARedirectToAnotherService)
{
    korvex::sampleservice::SampleDataService elsewhere;
    ASSERT_TRUE(elsewhere.Start(0));
    auto settings = service.Settings();
    settings.mode = FailureMode::Redirect;
    settings.redirectTo = elsewhere.BaseAddress();
    service.SetSettings(settings);
    Search("美食", "1");
    ASSERT_TRUE(WaitForSearchEnd());
    // The second service sees no request at all: the client does not follow the redirect, even
    // without the token.
    EXPECT_TRUE(elsewhere.Requests().empty());
    // A redirect counts as a failed try, so the page is asked three times before it is given up.
    EXPECT_EQ(ApiRequests().size(), 3u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(Utf8("重定向"))) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
    elsewhere.Stop();
}

// A video on two pages, a keyword searched twice, ids written as numbers, the web search's shape, a
// search of videos the list holds already: each video is one row, its id digit for digit.
TEST_F(VideoSearchTest, EveryVideoIsOneRowWithItsIdDigitForDigit)
{
    using korvex::sampleservice::AnswerShape;
    const auto videos = korvex::sampleservice::KeywordVideos("美食");
    // The list is not cleared between the rounds. The second and third find every video listed
    // already, so an id read with even one digit changed would show up as an extra row.
    for (const AnswerShape shape : {AnswerShape::Overlap, AnswerShape::Numbers, AnswerShape::Web}) {
        SCOPED_TRACE(korvex::sampleservice::AnswerShapeName(shape));
        auto settings = service.Settings();
        settings.shape = shape;
        service.SetSettings(settings);
        // The keyword stands twice and five pages are asked for, more than the list has, so both
        // repeats and an early end are covered.
        Search("美食\n美食", "5");
        ASSERT_TRUE(WaitForSearchEnd());
        ASSERT_EQ(window->VideoList()->RowCount(), static_cast<int>(videos.size()));
        for (std::size_t i = 0; i < videos.size(); ++i)
            EXPECT_EQ(window->VideoList()->CellText(static_cast<int>(i), 2), videos[i].awemeId) << i;
        EXPECT_TRUE(dialogs.messages.empty());
    }
    // The progress is that of the last round. The line tells that the list ended at page 3 of the
    // 5 requested, so fewer pages are explained and not taken for a loss.
    const std::string line = korvex::engine::SearchLine(state.searchProgress.Take(std::chrono::steady_clock::now()));
    EXPECT_NE(line.find("“美食”的列表到第 3 页已结束（请求 5 页）"), std::string::npos) << line;
}

// A refused token is told once per search, naming the setting, without asking again.
TEST_F(VideoSearchTest, ARefusedTokenIsToldInTheServicesWordsAndNamesTheSetting)
{
    auto settings = service.Settings();
    // This shape with status 401 makes the service answer with a refusal in its own words, which
    // the message has to pass on.
    settings.shape = korvex::sampleservice::AnswerShape::CodeBody;
    settings.errorStatus = 401;
    service.SetSettings(settings);
    Search("美食", "2");
    ASSERT_TRUE(WaitForSearchEnd());
    // Other failures take three tries; a refusal ends the search at the first request, as the same
    // token would be sent again.
    EXPECT_EQ(ApiRequests().size(), 1u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString text = dialogs.messages[0].text;
    EXPECT_TRUE(text.contains("AppToken") && text.contains(Utf8("token 无效或已过期"))) << text.toStdString();
    EXPECT_EQ(window->VideoList()->RowCount(), 0);
}
