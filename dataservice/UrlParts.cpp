#include "dataservice/UrlParts.h"

#include "dataservice/TextOps.h"

#include <charconv>

namespace korvex::dataservice {

namespace {

bool HasHttpScheme(std::string_view url)
{
    const std::string head = text::AsciiLower(url.substr(0, 6));
    return head.starts_with("http:") || head.starts_with("https:");
}

}  // namespace

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags)
{
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr)
        return {};
    std::string copy(value);
    curl_free(value);
    return copy;
}

platform::CurlUrl ParseHttpUrl(std::string_view url)
{
    if (!platform::EnsureCurlInitialised())
        return {};
    platform::CurlUrl parsed(curl_url());
    const std::string text = HasHttpScheme(url) ? std::string(url) : "http://" + std::string(url);
    // A NUL would end the text libcurl reads early, so that the rest went unchecked.
    if (!parsed || text.find('\0') != std::string::npos ||
        curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK)
        return {};
    // A host that libcurl writes out differently from how it reads it back would name two hosts: a
    // percent-encoded "%31" is written "1", and "1" reads back as 0.0.0.1. No service needs one.
    const std::string written = UrlPart(parsed.get(), CURLUPART_URL);
    const platform::CurlUrl again(curl_url());
    if (!again || curl_url_set(again.get(), CURLUPART_URL, written.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK ||
        UrlPart(again.get(), CURLUPART_HOST) != UrlPart(parsed.get(), CURLUPART_HOST))
        return {};
    return parsed;
}

std::string UrlHost(std::string_view url)
{
    const platform::CurlUrl parsed = ParseHttpUrl(url);
    return parsed ? text::AsciiLower(UrlPart(parsed.get(), CURLUPART_HOST)) : std::string();
}

int UrlPort(std::string_view url)
{
    const platform::CurlUrl parsed = ParseHttpUrl(url);
    if (!parsed)
        return 0;
    const std::string digits = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    int port = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return port;
}

std::string UrlPath(std::string_view url)
{
    const platform::CurlUrl parsed = ParseHttpUrl(url);
    if (!parsed)
        return "/";
    std::string path = UrlPart(parsed.get(), CURLUPART_PATH);
    if (path.empty())
        path = "/";
    // An empty query is not sent: "https://host?" asks for "/".
    if (const std::string query = UrlPart(parsed.get(), CURLUPART_QUERY); !query.empty())
        path += "?" + query;
    return path;
}

bool IsSecureUrl(std::string_view url)
{
    const platform::CurlUrl parsed = ParseHttpUrl(url);
    return parsed && UrlPart(parsed.get(), CURLUPART_SCHEME) == "https";
}

}  // namespace korvex::dataservice
