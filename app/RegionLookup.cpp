/*
 * Opens a user's profile page in a leased browser page and reads the region element's HTML from
 * it. A stop request or a missing lease gives an empty result, while a browser that no longer
 * answers is reported by the flag.
 */
#include "app/RegionLookup.h"

#include "devtools/elements/ElementTexts.h"
#include "devtools/session/BrowserProbe.h"
#include "devtools/session/PageSession.h"
#include "platform/core/Worker.h"

namespace korvex::app {

namespace {

constexpr int kProfilePageTimeoutMs = 60'000;

}  // namespace

std::string ProfilePageUrl(const std::string& profilePageAddress, const std::string& secUid)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = profilePageAddress + "/user/";
    // Unsigned, because a negative char would index outside kHex. A slash, 0x2F, becomes "%2F";
    // UTF-8 text is encoded byte by byte.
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

RegionLookup LookUpRegion(devtools::PageSession& session, const std::string& profilePageAddress,
                          const std::string& secUid)
{
    std::optional<devtools::PageSession::Lease> lease = session.Acquire();
    if (!lease)
        return {};
    // A requested stop is checked first, so it is not reported as a lost browser.
    const auto gone = [&] { return !platform::StopRequested() && !devtools::AnswersAsBrowser(lease->Browser()); };
    // Without a browser the page wait would spend its tries on target lists that never come.
    if (!lease->Page().Navigate(ProfilePageUrl(profilePageAddress, secUid)) && gone())
        return {{}, true};
    const bool loaded = devtools::WaitForPage(*lease, kProfilePageTimeoutMs);
    if (platform::StopRequested())
        return {};
    if (!loaded && gone())
        return {{}, true};
    // Also reached when the wait failed but the browser still answers: the page is read as far as
    // it got.
    return {devtools::GetElementHtml(lease->Page(), kRegionSelector, 0), false};
}

}  // namespace korvex::app
