/*
 * Uses libcurl's URL parser to resolve a redirect's location and to reduce a URL to an origin text
 * that can be compared. Both functions return an empty string on failure, so callers must rule
 * that out before treating two origins as equal.
 */
#include "dataservice/RedirectTarget.h"

#include "dataservice/TextOps.h"
#include "dataservice/UrlParts.h"
#include "platform/curl/CurlHandles.h"

namespace korvex::dataservice {

std::string RedirectTarget(const std::string& currentUrl, std::string_view location)
{
    platform::CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, currentUrl.c_str(), 0) != CURLUE_OK)
        return {};
    // Set on a handle that holds a URL, a relative reference is resolved against it.
    const std::string reference(location);
    // With a current path of /x/y, the location z leads to /x/z on the same host.
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return {};
    return UrlPart(url.get(), CURLUPART_URL);
}

std::string UrlOrigin(const std::string& url)
{
    platform::CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    const std::string host = UrlPart(parsed.get(), CURLUPART_HOST);
    // An https URL without a port yields 443 here, so it matches one that spells out :443.
    const std::string port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme.empty() || host.empty() || port.empty())
        return {};
    return text::AsciiLower(scheme + "://" + host + ":" + port);
}

}  // namespace korvex::dataservice
