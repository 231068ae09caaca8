#include "app/engine/BrowserRegions.h"

#include "devtools/elements/ElementTexts.h"
#include "devtools/session/BrowserProbe.h"
#include "devtools/session/PageSession.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"

#include <string>
#include <utility>

namespace korvex::engine {

namespace {

// The HTTP status the page's document came with; 200 when the browser does not say (it reports 0
// for its own error pages, which the navigation's errorText has told already).
constexpr const char* kDocumentStatusScript =
    "(() => { const entry = performance.getEntriesByType('navigation')[0];"
    " return entry && typeof entry.responseStatus === 'number' && entry.responseStatus > 0 ?"
    " entry.responseStatus : 200; })()";

// The status of the page's document; 0 when the page could not say.
int DocumentStatus(devtools::DevToolsPage& page)
{
    devtools::EvaluationResult status;
    if (!page.Evaluate(kDocumentStatusScript, {}, &status) || status.exceptionThrown || status.type != "number")
        return 0;
    return status.intValue;
}

RegionAnswer Failure(RegionAnswer answer, LookupFailure failure, std::string cause = {})
{
    answer.failure = failure;
    answer.cause = std::move(cause);
    return answer;
}

}  // namespace

RegionOutcome OutcomeOf(const RegionAnswer& answer)
{
    if (answer.Failed())
        return RegionOutcome::Failed;
    if (!answer.region.empty())
        return RegionOutcome::Found;
    return answer.pageRead || answer.origin == RegionOrigin::Cache ? RegionOutcome::NoRegion : RegionOutcome::NotLookedUp;
}

std::string LookupFailureText(const RegionAnswer& answer)
{
    const auto with = [&](const char* what) { return answer.cause.empty() ? std::string(what) : what + (": " + answer.cause); };
    switch (answer.failure) {
    case LookupFailure::None: return {};
    case LookupFailure::NotLoaded: return answer.cause.empty() ? "not loaded in time" : answer.cause;
    case LookupFailure::NavigationRefused: return with("navigation refused");
    case LookupFailure::OtherDocument: return with("another document than the one asked for");
    case LookupFailure::HttpStatus: return with("HTTP status");
    case LookupFailure::Unreadable: return with("page not searched");
    case LookupFailure::BrowserLost: return with("browser lost");
    case LookupFailure::Stopped: break;
    }
    return "stopped";
}

BrowserRegions::BrowserRegions(devtools::PageSession& browser, std::string profilePageAddress,
                               std::string regionSelector, std::atomic<bool>& gone, std::chrono::milliseconds pageTimeout)
    : browser_(browser),
      profilePageAddress_(std::move(profilePageAddress)),
      regionSelector_(std::move(regionSelector)),
      gone_(gone),
      pageTimeout_(pageTimeout)
{
}

RegionAnswer BrowserRegions::LookUp(const std::string& secUid)
{
    if (gone_.load())
        return Failure({}, LookupFailure::BrowserLost, "skipped: the browser had gone");
    std::optional<devtools::PageSession::Lease> lease = browser_.Acquire();
    if (!lease)
        return Failure({}, LookupFailure::Stopped);
    RegionAnswer answer;
    answer.lookedUp = true;
    // Without a browser the page wait would spend its time on a page that never comes; a browser
    // that still answers lost only the step, which is the page's failure.
    const auto failed = [&](LookupFailure failure, std::string cause) {
        if (platform::StopRequested())
            return Failure(answer, LookupFailure::Stopped);
        if (devtools::AnswersAsBrowser(lease->Browser()))
            return Failure(answer, failure, std::move(cause));
        answer.browserLost = !gone_.exchange(true);
        if (answer.browserLost)
            platform::LogWarning("collection",
                                 "the browser has gone; region lookups are skipped until it is initialised");
        return Failure(answer, LookupFailure::BrowserLost, std::move(cause));
    };
    if (!devtools::EnsureOwnPage(*lease))
        return failed(LookupFailure::BrowserLost, "no tab of its own could be opened");
    const std::string url = ProfilePageUrl(profilePageAddress_, secUid);
    const auto start = std::chrono::steady_clock::now();
    devtools::NavigationReply navigation = lease->Page().StartNavigation(url);
    if (!navigation.answered && !navigation.timedOut && !platform::StopRequested()) {
        // After a page that failed to load, the tab's connection can be left without a page to
        // drive ("Not attached to an active page"): one fresh connection to the same tab, one more try.
        devtools::DevToolsPage& page = lease->Page();
        const std::string address = page.webSocketUrl;
        page.Disconnect();
        page.AttachByWebSocketUrl(address);
        navigation = page.StartNavigation(url);
    }
    // A slow page keeps the navigation's reply waiting; its time counts against the page's.
    if (!navigation.answered && !navigation.timedOut)
        return failed(LookupFailure::NavigationRefused, navigation.cause);
    if (!navigation.errorText.empty())
        return failed(LookupFailure::NavigationRefused, navigation.errorText);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        pageTimeout_ - (std::chrono::steady_clock::now() - start));
    const std::string notLoaded = "not loaded within " + std::to_string(pageTimeout_.count() / 1000) + " s";
    if (left.count() <= 0 || !devtools::WaitForLoad(*lease, static_cast<int>(left.count())))
        return failed(LookupFailure::NotLoaded, notLoaded);
    if (platform::StopRequested())
        return Failure(answer, LookupFailure::Stopped);
    // Only the document this navigation produced is the commenter's page: a navigation that failed
    // can leave the previous commenter's page in place.
    const devtools::DocumentIdentity document = lease->Page().CurrentDocument();
    const bool ours = (!navigation.loaderId.empty() && document.loaderId == navigation.loaderId) || document.url == url;
    if (!ours)
        return failed(LookupFailure::OtherDocument, document.url.empty() ? "the page did not answer" : document.url);
    const int status = DocumentStatus(lease->Page());
    if (status == 0)
        return failed(LookupFailure::NotLoaded, "the page did not answer");
    if (status < 200 || status > 299)
        return Failure(answer, LookupFailure::HttpStatus, "HTTP " + std::to_string(status));
    answer.region = devtools::GetElementHtml(lease->Page(), regionSelector_, 0);
    if (answer.region.empty() && devtools::CountElements(lease->Page(), regionSelector_) < 0)
        return failed(LookupFailure::Unreadable, "the region selector could not be run on the page");
    if (platform::StopRequested())
        return Failure(answer, LookupFailure::Stopped);
    answer.pageRead = true;
    answer.origin = RegionOrigin::ProfilePage;
    return answer;
}

std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = profilePageAddress + "/user/";
    for (unsigned char c : secUid) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

}  // namespace korvex::engine
