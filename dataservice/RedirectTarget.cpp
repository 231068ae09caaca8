#include "dataservice/RedirectTarget.h"

#include "dataservice/TextOps.h"
#include "platform/curl/CurlHandles.h"

namespace korvex::dataservice {

namespace {

std::string Part(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};
    std::string copy(text);
    curl_free(text);
    return copy;
}

}  // namespace

std::string RedirectTarget(const std::string& currentUrl, std::string_view location)
{
    platform::CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, currentUrl.c_str(), 0) != CURLUE_OK)
        return {};
    // Set on a handle that holds a URL, a relative reference is resolved against it.
    const std::string reference(location);
    if (curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return {};
    return Part(url.get(), CURLUPART_URL);
}

std::string UrlOrigin(const std::string& url)
{
    platform::CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    const std::string scheme = Part(parsed.get(), CURLUPART_SCHEME);
    const std::string host = Part(parsed.get(), CURLUPART_HOST);
    const std::string port = Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme.empty() || host.empty() || port.empty())
        return {};
    return text::AsciiLower(scheme + "://" + host + ":" + port);
}

}  // namespace korvex::dataservice
