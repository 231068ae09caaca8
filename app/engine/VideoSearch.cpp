#include "app/engine/VideoSearch.h"

#include "app/engine/PageFetch.h"
#include "app/engine/ServiceTime.h"
#include "json/scriptjson/ScriptJson.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <utility>

namespace korvex::engine {

namespace {

FoundVideo ReadVideo(json::ScriptJson& page, long long index)
{
    const std::string item = "result['aweme_list'][" + std::to_string(index) + "]";
    return {page.GetText(item + ".desc"), page.GetText(item + "['aweme_id']"),
            ServiceTimeText(page, item + "['create_time']")};
}

}  // namespace

VideoSearch::VideoSearch(SearchInputs inputs, const platform::AppConfig& config, Pacing pacing)
    : inputs_(std::move(inputs)), client_(config), pacing_(pacing)
{
}

SearchEnd VideoSearch::Run(SearchObserver& observer) const
{
    json::ScriptJson page;
    SearchFigures figures;
    figures.keywords = inputs_.keywords.size();
    figures.pages = std::max(0LL, inputs_.pages);
    SearchEnd end;
    const auto finish = [&](SearchEndReason reason) {
        end.reason = reason;
        observer.SearchEnded(end, figures);
        return end;
    };

    observer.SearchStarted(figures);
    for (const std::string& keyword : inputs_.keywords) {
        ++figures.keyword;
        figures.page = 0;
        observer.KeywordStarted(keyword, figures);
        const auto lose = [&](long long pageNumber, const std::string& reason) {
            end.lostPages.push_back({keyword, pageNumber, reason});
            ++figures.lostPages;
            observer.PageLost(end.lostPages.back(), figures);
        };

        std::string placeId;
        if (inputs_.mode == SearchMode::Place) {
            const FetchedPage place =
                FetchPage([&] { return client_.Search(keyword, 2, "0"); }, page, pacing_.beforeRetry);
            if (place.outcome == FetchedPage::Outcome::Stopped)
                return finish(SearchEndReason::Stopped);
            if (place.outcome == FetchedPage::Outcome::Failed) {
                lose(0, place.reason);
                continue;
            }
            placeId = page.GetText("result['poi_info_list'][0]['simple_poi_info']['poi_id']");
            if (placeId.empty()) {
                end.keyword = keyword;
                return finish(SearchEndReason::NoPlace);
            }
            observer.PlaceFound(keyword, placeId, figures);
        }

        // A page's cursor is whatever the answer before it gave, empty when it gave none.
        std::string cursor = "0";
        for (long long pageNumber = 1; pageNumber <= inputs_.pages; ++pageNumber) {
            figures.page = pageNumber;
            const FetchedPage fetched = FetchPage(
                [&] {
                    return inputs_.mode == SearchMode::Keyword ? client_.Search(keyword, 1, cursor)
                                                               : client_.GetPlaceVideos(placeId, cursor);
                },
                page, pacing_.beforeRetry);
            if (fetched.outcome == FetchedPage::Outcome::Stopped)
                return finish(SearchEndReason::Stopped);
            if (fetched.outcome == FetchedPage::Outcome::Failed) {
                lose(pageNumber, fetched.reason);
                break;
            }
            cursor = page.GetText("result.cursor");
            const long long count = page.Count("result['aweme_list']");
            observer.PageLoaded(keyword, count, figures);
            for (long long i = 0; i < count; ++i) {
                const FoundVideo video = ReadVideo(page, i);
                ++figures.videos;
                observer.VideoFound(video, figures);
                if (platform::StopRequested())
                    return finish(SearchEndReason::Stopped);
                platform::Pause(pacing_.afterVideo.count());
                if (platform::StopRequested())
                    return finish(SearchEndReason::Stopped);
            }
        }
    }
    return finish(SearchEndReason::Finished);
}

}  // namespace korvex::engine
