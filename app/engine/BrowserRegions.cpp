#include "app/engine/BrowserRegions.h"

#include "devtools/elements/ElementTexts.h"
#include "devtools/session/BrowserProbe.h"
#include "devtools/session/PageSession.h"
#include "platform/core/Log.h"
#include "platform/core/Worker.h"

#include <utility>

namespace korvex::engine {

namespace {

constexpr int kProfilePageTimeoutMs = 60'000;

// The HTTP status the page's document came with; 200 when the browser does not say (it reports 0
// for its own error pages).
constexpr const char* kDocumentStatusScript =
    "(() => { const entry = performance.getEntriesByType('navigation')[0];"
    " return entry && typeof entry.responseStatus === 'number' ? entry.responseStatus : 200; })()";

// Whether a loaded page without a region element is the commenter's profile showing none, rather
// than an error or refusal page or a selector the page cannot run.
bool ShowsNoRegion(devtools::DevToolsPage& page, const std::string& selector)
{
    devtools::EvaluationResult status;
    if (!page.Evaluate(kDocumentStatusScript, {}, &status) || status.exceptionThrown || status.type != "number" ||
        status.intValue < 200 || status.intValue > 299)
        return false;
    return devtools::CountElements(page, selector) == 0;
}

}  // namespace

BrowserRegions::BrowserRegions(devtools::PageSession& browser, std::string profilePageAddress,
                               std::string regionSelector, std::atomic<bool>& gone)
    : browser_(browser),
      profilePageAddress_(std::move(profilePageAddress)),
      regionSelector_(std::move(regionSelector)),
      gone_(gone)
{
}

RegionAnswer BrowserRegions::LookUp(const std::string& secUid)
{
    if (gone_.load())
        return {};
    std::optional<devtools::PageSession::Lease> lease = browser_.Acquire();
    if (!lease)
        return {};
    RegionAnswer answer;
    answer.lookedUp = true;
    const auto lost = [&] {
        if (platform::StopRequested() || devtools::AnswersAsBrowser(lease->Browser()))
            return false;
        answer.browserLost = !gone_.exchange(true);
        if (answer.browserLost)
            platform::LogWarning("collection",
                                 "the browser has gone; region lookups are skipped until it is initialised");
        return true;
    };
    // Without a browser the page wait would spend its tries on target lists that never come.
    const bool navigated = lease->Page().Navigate(ProfilePageUrl(profilePageAddress_, secUid));
    if (!navigated && lost())
        return answer;
    const bool loaded = devtools::WaitForPage(*lease, kProfilePageTimeoutMs);
    if (platform::StopRequested() || (!loaded && lost()))
        return answer;
    answer.region = devtools::GetElementHtml(lease->Page(), regionSelector_, 0);
    // A failed navigation can leave the previous commenter's page in place.
    answer.pageRead = navigated && loaded && !platform::StopRequested() &&
                      (!answer.region.empty() || ShowsNoRegion(lease->Page(), regionSelector_));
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
