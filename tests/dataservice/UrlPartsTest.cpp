#include "dataservice/UrlParts.h"

#include <gtest/gtest.h>

namespace korvex::dataservice {
namespace {

struct UrlCase {
    const char* url;
    const char* host;
    int port;
    const char* path;
};

const UrlCase kUrlCases[] = {
    {"HTTPS://127.0.0.1:8443/Api?x=A", "127.0.0.1", 8443, "/Api?x=A"},
    {"127.0.0.1/x", "127.0.0.1", 80, "/x"},
    {"http://Example.COM", "example.com", 80, "/"},
    {"https://example.com", "example.com", 443, "/"},
    {"http://example.com:8080/a/B?c=D#e", "example.com", 8080, "/a/B?c=D#e"},
    {"example.com:81", "example.com", 81, "/"},
    {"http://a.com/path/with:colon?q=http://b.com/", "a.com", 80, "/path/with:colon?q=http://b.com/"},
    // A host that also occurs inside the scheme is still found after it.
    {"http://h/x", "h", 80, "/x"},
    {"https://tp:9/Y", "tp", 9, "/Y"},
    // IPv6 literals keep their brackets; the port follows the closing bracket.
    {"http://[::1]:8080/p", "[::1]", 8080, "/p"},
    {"https://[::1]/p", "[::1]", 443, "/p"},
    // An empty port reads as 0, the scheme's default when connecting.
    {"https://example.com:/", "example.com", 0, "/"},
};

TEST(UrlParts, HostPortAndPath)
{
    for (const UrlCase& c : kUrlCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
    }
}

}  // namespace
}  // namespace korvex::dataservice
