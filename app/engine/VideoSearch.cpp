/*
 * Walks keywords and their pages in nested loops, fetching into one reused ServicePage and
 * reporting each step to the observer together with running figures. The set of listed ids and the
 * figures live for one Run and span its keywords, while the cursor starts afresh for each keyword.
 * Place mode first turns the keyword into a place id, which the page requests then use in the
 * keyword's stead. The exits pass through one closing step that reports the end.
 */
#include "app/engine/VideoSearch.h"

#include "app/engine/PageFetch.h"
#include "app/engine/ServicePage.h"
#include "app/engine/ServiceTime.h"
#include "platform/core/Pause.h"
#include "platform/core/Worker.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvex::engine {

namespace {

// Where the videos of a page are: "aweme_list", or in the web search's shape each "data" entry's
// "aweme_info" (entries of other kinds have none).
std::vector<std::string> VideoItems(const ServicePage& page)
{
    std::vector<std::string> items;
    const long long listed = page.Count("/result/aweme_list");
    for (long long i = 0; i < listed; ++i)
        items.push_back("/result/aweme_list/" + std::to_string(i));
    if (!items.empty())
        return items;
    // The "data" shape is tried only when "aweme_list" gave no items, so the two are never mixed.
    const long long entries = page.Count("/result/data");
    for (long long i = 0; i < entries; ++i) {
        std::string item = "/result/data/" + std::to_string(i) + "/aweme_info";
        if (page.IsObject(item))
            items.push_back(std::move(item));
    }
    return items;
}

// A count as digits, whether the answer wrote it as a number or a text.
std::optional<long long> CountAt(const ServicePage& page, const std::string& pointer)
{
    const std::string digits = page.Exact(pointer);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be a number from 0 up: "12" gives 12, while "12a", "-1", an empty text
    // or an overflowing number give no count, which stays distinct from 0.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 0)
        return std::nullopt;
    return value;
}

// The id is read from the answer's text digit for digit, whether it wrote a text or a number.
FoundVideo ReadVideo(ServicePage& page, const std::string& item)
{
    FoundVideo video{page.Text(item + "/desc"), page.Exact(item + "/aweme_id"),
                     ServiceTimeText(page, item + "/create_time"), std::nullopt};
    video.commentCount = CountAt(page, item + "/statistics/comment_count");
    return video;
}

}  // namespace

VideoSearch::VideoSearch(SearchInputs inputs, const platform::AppConfig& config, Pacing pacing)
    : inputs_(std::move(inputs)), client_(config), pacing_(pacing)
{
}

SearchEnd VideoSearch::Run(SearchObserver& observer) const
{
    ServicePage page;
    // Run is const, so the requests go through a copy of the client that lasts for this search.
    dataservice::DataServiceClient client = client_;
    std::unordered_set<std::string> listed;
    SearchFigures figures;
    figures.keywords = inputs_.keywords.size();
    figures.pages = std::max(0LL, inputs_.pages);
    SearchEnd end;
    // Each return from Run goes through here, so that the observer hears SearchEnded once and with
    // the same end the caller gets.
    const auto finish = [&](SearchEndReason reason) {
        end.reason = reason;
        observer.SearchEnded(end, figures);
        return end;
    };

    const auto waiting = [&](const PageWait& wait) { observer.PageWaiting(wait, figures); };
    observer.SearchStarted(figures);
    for (const std::string& keyword : inputs_.keywords) {
        ++figures.keyword;
        // Page 0 stands for the place lookup, also in a lost page's entry; list pages count from
        // 1.
        figures.page = 0;
        observer.KeywordStarted(keyword, figures);
        const auto lose = [&](long long pageNumber, const std::string& reason) {
            end.lostPages.push_back({keyword, pageNumber, reason});
            ++figures.lostPages;
            observer.PageLost(end.lostPages.back(), figures);
        };

        std::string placeId;
        if (inputs_.mode == SearchMode::Place) {
            const FetchedPage place = FetchPage(
                client, [&](const dataservice::DataServiceClient& c) { return c.Search(keyword, 2, "0"); }, page,
                pacing_, waiting);
            if (place.outcome == FetchedPage::Outcome::Stopped)
                return finish(SearchEndReason::Stopped);
            if (place.outcome == FetchedPage::Outcome::Failed) {
                lose(0, place.reason);
                continue;
            }
            placeId = page.Exact("/result/poi_info_list/0/simple_poi_info/poi_id");
            if (placeId.empty()) {
                // A lookup that answers without a place ends the whole search, later keywords
                // included, whereas a failed lookup above costs only its own keyword.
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
                client,
                [&](const dataservice::DataServiceClient& c) {
                    return inputs_.mode == SearchMode::Keyword ? c.Search(keyword, 1, cursor)
                                                               : c.GetPlaceVideos(placeId, cursor);
                },
                page, pacing_, waiting);
            if (fetched.outcome == FetchedPage::Outcome::Stopped)
                return finish(SearchEndReason::Stopped);
            if (fetched.outcome == FetchedPage::Outcome::Failed) {
                lose(pageNumber, fetched.reason);
                break;
            }
            // The sent cursor is kept before the answer overwrites it, for the comparison after
            // the videos. If "20" was sent and "20" comes back, another request would ask for the
            // same page again.
            const std::string sent = cursor;
            cursor = page.Exact("/result/cursor");
            const std::vector<std::string> items = VideoItems(page);
            observer.PageLoaded(keyword, static_cast<long long>(items.size()), figures);
            for (const std::string& item : items) {
                const FoundVideo video = ReadVideo(page, item);
                // A video is listed once, however often the service shows it.
                if (!video.id.empty() && !listed.insert(video.id).second) {
                    ++figures.videosRepeated;
                    continue;
                }
                ++figures.videos;
                observer.VideoFound(video, figures);
                // Stopping is checked before the pause, to leave without waiting, and again after
                // it, to catch a stop that came meanwhile.
                if (platform::StopRequested())
                    return finish(SearchEndReason::Stopped);
                platform::Pause(pacing_.afterVideo.count());
                if (platform::StopRequested())
                    return finish(SearchEndReason::Stopped);
            }
            // On the last page asked for, the loop ends by itself and ListEnded is not reported,
            // even if the list ends there too.
            if ((page.HasMore() == false || cursor == sent) && pageNumber < inputs_.pages) {
                observer.ListEnded(keyword, figures);
                break;
            }
        }
    }
    return finish(SearchEndReason::Finished);
}

}  // namespace korvex::engine
