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

}  // namespace

BrowserRegions::BrowserRegions(devtools::PageSession& browser, std::string profilePageAddress, std::atomic<bool>& gone)
    : browser_(browser), profilePageAddress_(std::move(profilePageAddress)), gone_(gone)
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
    if (!lease->Page().Navigate(ProfilePageUrl(profilePageAddress_, secUid)) && lost())
        return answer;
    const bool loaded = devtools::WaitForPage(*lease, kProfilePageTimeoutMs);
    if (platform::StopRequested() || (!loaded && lost()))
        return answer;
    answer.region = devtools::GetElementHtml(lease->Page(), kRegionSelector, 0);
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
