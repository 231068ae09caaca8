#include "dataservice/UrlParts.h"

#include <gtest/gtest.h>

namespace korvex::dataservice {
namespace {

struct UrlCase {
    const char* url;
    const char* host;
    int port;
    const char* path;
    bool secure;
};

const UrlCase kUrlCases[] = {
    {"HTTPS://127.0.0.1:8443/Api?x=A", "127.0.0.1", 8443, "/Api?x=A", true},
    {"127.0.0.1/x", "127.0.0.1", 80, "/x", false},
    {"http://Example.COM", "example.com", 80, "/", false},
    {"https://example.com", "example.com", 443, "/", true},
    {"example.com:81", "example.com", 81, "/", false},
    {"localhost:8080/p", "localhost", 8080, "/p", false},
    {"http://a.com/path/with:colon?q=http://b.com/", "a.com", 80, "/path/with:colon?q=http://b.com/", false},
    {"http://h/x", "h", 80, "/x", false},
    {"https://tp:9/Y", "tp", 9, "/Y", true},
    {"http://[::1]:8080/p", "[::1]", 8080, "/p", false},
    {"https://[::1]/p", "[::1]", 443, "/p", true},
    {"https://example.com:/", "example.com", 443, "/", true},
    {"https://host?", "host", 443, "/", true},
    // Credentials are not the host; a query without a path asks for "/"; a fragment never leaves.
    {"http://user:pw@host.example:81/p", "host.example", 81, "/p", false},
    {"https://host?from=x", "host", 443, "/?from=x", true},
    {"http://example.com:8080/a/B?c=D#e", "example.com", 8080, "/a/B?c=D", false},
    // One slash after the scheme is still that scheme.
    {"https:/u/x", "u", 443, "/x", true},
    // A URL in the query of a URL without scheme is no authority.
    {"127.0.0.1:5/api.php?type=comment&aweme_id=x/http://127.0.0.1:6/", "127.0.0.1", 5,
     "/api.php?type=comment&aweme_id=x/http://127.0.0.1:6/", false},
    // A host that libcurl would write out as another ("%31" becomes "1", which reads back as
    // 0.0.0.1) names no single host: refused.
    {"%31", "", 0, "/", false},
    {"http://%31:80/p", "", 0, "/", false},
    // What libcurl refuses has no parts.
    {"http://exa mple.com/", "", 0, "/", false},
    {"http://h:99999/", "", 0, "/", false},
    {"https:u/x", "", 0, "/", false},
    {"", "", 0, "/", false},
};

TEST(UrlParts, HostPortPathAndSchemeAsLibcurlReadsThem)
{
    for (const UrlCase& c : kUrlCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
        EXPECT_EQ(IsSecureUrl(c.url), c.secure);
    }
}

TEST(UrlParts, ANulByteMakesTheUrlUnreadable)
{
    const std::string url("http://a.example/\0http://b.example/", 35);
    EXPECT_FALSE(ParseHttpUrl(url));
    EXPECT_EQ(UrlHost(url), "");
}

}  // namespace
}  // namespace korvex::dataservice
