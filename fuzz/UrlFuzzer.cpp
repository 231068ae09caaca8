// URL handling against libcurl's own parser: the parts the request helper reads are the parts of
// libcurl's reading, that reading is stable when written out and read again, and a redirect target
// is a URL that reads back to the same origin.
#include "dataservice/RedirectTarget.h"
#include "dataservice/UrlParts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

using namespace korvex::dataservice;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void CheckPartsAgree(const std::string& url)
{
    const korvex::platform::CurlUrl parsed = ParseHttpUrl(url);
    if (!parsed) {
        Require(UrlHost(url).empty() && UrlPort(url) == 0 && UrlPath(url) == "/" && !IsSecureUrl(url));
        return;
    }
    const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
    Require(scheme == "http" || scheme == "https");
    Require(IsSecureUrl(url) == (scheme == "https"));
    const std::string host = Lower(UrlPart(parsed.get(), CURLUPART_HOST));
    Require(!host.empty() && UrlHost(url) == host);
    Require(std::to_string(UrlPort(url)) == UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT));
    Require(UrlPath(url).starts_with('/'));

    // Written out and read again, the URL goes to the same place.
    const std::string written = UrlPart(parsed.get(), CURLUPART_URL);
    Require(!written.empty());
    Require(UrlHost(written) == host && UrlPort(written) == UrlPort(url) && UrlPath(written) == UrlPath(url) &&
            IsSecureUrl(written) == IsSecureUrl(url));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string url = input.ConsumeRandomLengthString(512);
    const std::string location = input.ConsumeRemainingBytesAsString();
    CheckPartsAgree(url);

    const korvex::platform::CurlUrl parsed = ParseHttpUrl(url);
    if (!parsed)
        return 0;
    const std::string current = UrlPart(parsed.get(), CURLUPART_URL);
    const std::string origin = UrlOrigin(current);
    Require(!origin.empty());
    const std::string target = RedirectTarget(current, location);
    if (target.empty())
        return 0;
    // An origin, once found, is that of a URL the helper reads the same way.
    if (const std::string targetOrigin = UrlOrigin(target); !targetOrigin.empty() && ParseHttpUrl(target))
        Require(targetOrigin == Lower(std::string(IsSecureUrl(target) ? "https" : "http") + "://" + UrlHost(target) +
                                      ":" + std::to_string(UrlPort(target))));
    return 0;
}
