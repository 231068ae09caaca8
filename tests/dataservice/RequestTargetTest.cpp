// Where a request goes, as the servers that receive it see it: what the helper decides and what
// libcurl connects to must be the same reading of the URL.
#include "dataservice/HttpRequest.h"
#include "RecordingServer.h"

#include <gtest/gtest.h>

#include <regex>

namespace korvex::dataservice {
namespace {

using testing::RecordingServer;
using testing::Response;

// The request line's target of a recorded request.
std::string Target(const std::string& request)
{
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

TEST(RequestTarget, EveryUrlGoesWhereItsPartsSay)
{
    const auto answer = [](const std::string&) { return Response("200 OK", {}, "ok"); };
    RecordingServer meant(answer);
    RecordingServer other(answer);
    // {A} is the server the URL means, {B} the other one.
    const struct {
        const char* url;
        const char* target;  // what the meant server is asked for; empty: a TLS handshake arrives instead
    } cases[] = {
        {"http://user:pw@{A}/p", "/p"},
        {"http://{A}?from=x", "/?from=x"},
        {"https:/{A}/x", ""},
        {"{A}/api.php?type=comment&aweme_id=x/http://{B}/", "/api.php?type=comment&aweme_id=x/http://{B}/"},
        {"HTTP://{A}/Case?Q=1#fragment", "/Case?Q=1"},
        {"http://{A}/a/../b", "/a/../b"},
    };
    const auto fill = [&](std::string text) {
        text = std::regex_replace(text, std::regex("\\{A\\}"), meant.Address());
        return std::regex_replace(text, std::regex("\\{B\\}"), other.Address());
    };
    std::size_t requests = 0;
    int handshakes = 0;
    for (const auto& c : cases) {
        const std::string url = fill(c.url);
        SCOPED_TRACE(url);
        HttpRequest({.url = url, .extraHeaders = "APP-TOKEN: t"});
        if (std::string(c.target).empty()) {
            EXPECT_EQ(meant.TlsAttempts(), ++handshakes);
            continue;
        }
        ASSERT_EQ(meant.Requests().size(), ++requests);
        const std::string request = meant.Requests().back();
        EXPECT_EQ(Target(request), fill(c.target));
        EXPECT_NE(request.find("\r\nHost: " + meant.Address() + "\r\n"), std::string::npos);
        // Credentials in the URL do not add a header the caller did not build.
        EXPECT_EQ(request.find("Authorization"), std::string::npos);
    }
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_EQ(other.TlsAttempts(), 0);
}

}  // namespace
}  // namespace korvex::dataservice
