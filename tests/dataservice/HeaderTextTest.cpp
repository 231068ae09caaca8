/*
 * Pins down the text functions that build and read header blocks and cookie lists, mostly by
 * tables of an input and its exact result. The functions get all they need as arguments, so no
 * server is involved, and SCOPED_TRACE names the failing row.
 */
#include "dataservice/HeaderText.h"
#include "dataservice/RequestHeaders.h"

#include <gtest/gtest.h>

namespace korvex::dataservice {
namespace {

struct Transform {
    const char* input;
    const char* expected;
};

TEST(HeaderText, NormaliseHeaderNames)
{
    // Letters are raised at the start of a name and after a hyphen, and only before the first
    // colon. Capitals already there stay, and lines without a colon vanish along with empty ones.
    const Transform cases[] = {
        {"", ""},
        {"content-type: text/plain", "Content-Type: text/plain"},
        {"x-my-header: a-b\r\naccept: */*", "X-My-Header: a-b\r\nAccept: */*"},
        {"APP-TOKEN: abc", "APP-TOKEN: abc"},
        {"no colon here\r\n\r\nuser-agent: x\r\n", "User-Agent: x"},
        {"1st-name: v-w", "1st-Name: v-w"},
        {"-x-: v", "-X-: v"},
        {"a:b:c", "A:b:c"},
    };
    for (const Transform& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(NormaliseHeaderNames(c.input), c.expected);
    }
}

TEST(HeaderText, MergeCookiesLetsNewerWinByName)
{
    struct Case {
        const char* older;
        const char* newer;
        const char* merged;
    };
    // Newer cookies come first, then older ones whose name is still free. In the first row a=1
    // beats a=0, b is dropped because its value is deleted, and c=3 survives. Blanks around names
    // and values do not count.
    const Case cases[] = {
        {"a=0; c=3", "a=1; b=deleted", "a=1; c=3"},
        {"", "", ""},
        {"a=1", "", "a=1"},
        {"", "b=2", "b=2"},
        {"a=1;", "b=2;", "b=2; a=1"},
        {"  a=1 ", " a=2", "a=2"},
        {" a = 1", "a=2", "a=2"},
        {"a=1; a=1; b=2", "", "a=1; b=2"},
        {"a=deleted; b=1", "", "b=1"},
        {"flag; a=1", "flag", "flag; a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " | " + c.newer);
        EXPECT_EQ(MergeCookies(c.older, c.newer), c.merged);
    }
}

TEST(HeaderText, CollectCookiesFromSetCookieLines)
{
    // Each cookie ends at its first semicolon, so path and HttpOnly are dropped.
    const Transform cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2", "a=1; b=2"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0", ""},
        {"", ""},
        {"HTTP/1.1 200 OK\r\nX-Set-Cookie: e=5\r\nSet-Cookie-Two: f=6", ""},
        // Header names are case-insensitive, and the blank after the colon is optional.
        {"HTTP/1.1 200 OK\r\nset-cookie: c=3; HttpOnly\r\nSet-Cookie:d=4", "c=3; d=4"},
    };
    for (const Transform& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(CollectCookies(c.input), c.expected);
    }
}

TEST(HeaderText, AgentStringComesFromTheUserAgentLine)
{
    const std::string fallback(kDefaultAgent);
    // The bytes E3 80 80 are U+3000, a wide blank, which is trimmed like an ordinary one.
    const struct {
        const char* headers;
        std::string agent;
    } cases[] = {
        {"", fallback},
        {"User-Agent: abc", "abc"},
        {"Accept: */*\r\nuser-agent:  x y \xE3\x80\x80\r\nReferer: r", "x y"},
        {"User-Agent: ", fallback},
        {"X-User-Agent: no", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        EXPECT_EQ(AgentString(c.headers), c.agent);
    }
}

TEST(HeaderText, VerbCodes)
{
    const char* verbs[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    for (int code = 0; code < 8; ++code)
        EXPECT_EQ(VerbName(code), verbs[code]);
    // Codes outside 0 to 7 fall back to GET.
    EXPECT_EQ(VerbName(8), "GET");
    EXPECT_EQ(VerbName(-1), "GET");
}

}  // namespace
}  // namespace korvex::dataservice
