/*
 * Checks, with no browser running, how a socket address is taken apart, how a target list and a
 * version text are parsed, and what attaching writes into a page object. The attach tests read the
 * object's fields directly, since one call sets or clears several of them together and they have
 * to agree on the same target.
 */
#include "devtools/page/DevToolsEndpoints.h"
#include "devtools/page/DevToolsPage.h"

#include <gtest/gtest.h>

namespace korvex::devtools {
namespace {

TEST(ParseWebSocketUrlTest, SchemesPortsAndPaths)
{
    // A missing port becomes the scheme's default, 80 for ws and 443 for wss, and a missing path
    // becomes "/". A query stays part of the path. Another scheme, a port that is not a number or
    // exceeds 65535 (as 70000 does), an empty host and an empty text are refused.
    const struct {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"ws://127.0.0.1:9333/devtools/page/AB", true, false, "127.0.0.1", 9333, "/devtools/page/AB"},
        {"ws://localhost/x", true, false, "localhost", 80, "/x"},
        {"wss://example.org", true, true, "example.org", 443, "/"},
        {"wss://example.org:8443/a?b", true, true, "example.org", 8443, "/a?b"},
        {"http://127.0.0.1:9333/", false, false, "", 0, ""},
        {"ws://127.0.0.1:notaport/x", false, false, "", 0, ""},
        {"ws://127.0.0.1:70000/x", false, false, "", 0, ""},
        {"ws:///devtools/page/AB", false, false, "", 0, ""},
        {"", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        WebSocketAddress address;
        ASSERT_EQ(ParseWebSocketUrl(c.url, address), c.ok);
        // The fields of a refused address are not compared; the empty and zero columns of those
        // rows are only fillers.
        if (!c.ok)
            continue;
        EXPECT_EQ(address.secure, c.secure);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.path, c.path);
    }
}

TEST(ParseTargetsTest, AnAnswerNestedWithoutEndGivesNoTargets)
{
    // What a port that is not a DevTools endpoint could answer to "/json/list".
    json::JsonDocument targets;
    // About a hundred thousand open brackets. A parser that recurses once per level without a
    // limit could use up the stack, so the depth has to end in a plain false and an empty
    // document.
    EXPECT_FALSE(ParseTargets(std::string(100 * 1024, '['), targets));
    EXPECT_EQ(targets.GetSize(), 0u);
}

TEST(BrowserMajorVersionTest, TakesTheNumberAfterTheSlash)
{
    // The number ends at the first dot, so "Chrome/87.0.4280.66" gives 87, and the name before the
    // slash does not matter. No slash, no digits after it or an empty text give 0.
    EXPECT_EQ(BrowserMajorVersionOf("Chrome/87.0.4280.66"), 87);
    EXPECT_EQ(BrowserMajorVersionOf("HeadlessChrome/156.0.8078.149"), 156);
    EXPECT_EQ(BrowserMajorVersionOf("Chrome"), 0);
    EXPECT_EQ(BrowserMajorVersionOf("Chrome/x.1"), 0);
    EXPECT_EQ(BrowserMajorVersionOf(""), 0);
}

TEST(AttachTest, TheAddressGivesTheTargetAndItsBrowser)
{
    DevToolsPage page;
    // Any values but zero would do; they make the zeros expected below prove that attaching
    // cleared both fields.
    page.connectionId = 7;
    page.connectionKey = 7;
    page.AttachByWebSocketUrl("ws://127.0.0.1:9333/devtools/page/C881AB");
    EXPECT_TRUE(page.untouched);
    EXPECT_EQ(page.webSocketUrl, "ws://127.0.0.1:9333/devtools/page/C881AB");
    EXPECT_EQ(page.targetId, "C881AB");
    EXPECT_EQ(page.listUrl, "http://127.0.0.1:9333/json/list");
    EXPECT_EQ(page.hostPort, "127.0.0.1:9333");
    // A connection of the object's earlier target is not the new target's.
    EXPECT_EQ(page.connectionId, 0);
    EXPECT_EQ(page.connectionKey, 0);

    // An address that cannot be parsed also clears what was derived from the previous one, so the
    // object does not go on pointing at the old target.
    page.AttachByWebSocketUrl("not an address");
    EXPECT_EQ(page.targetId, "");
    EXPECT_EQ(page.listUrl, "");
    EXPECT_EQ(page.hostPort, "");
}

TEST(AttachTest, ByPortNeedsAPortAndAListedTarget)
{
    DevToolsPage page;
    // The false result does not mean that the object is unchanged: all address fields are still
    // built from the two arguments, even with port 0.
    EXPECT_FALSE(page.AttachByPort(0, "C881AB"));
    EXPECT_TRUE(page.untouched);
    EXPECT_EQ(page.webSocketUrl, "ws://127.0.0.1:0/devtools/page/C881AB");
    EXPECT_EQ(page.targetId, "C881AB");
    EXPECT_EQ(page.listUrl, "http://127.0.0.1:0/json/list");
    EXPECT_EQ(page.hostPort, "127.0.0.1:0");
    EXPECT_EQ(page.connectionId, 0);
}

TEST(AttachTest, ACopySharesNoStorage)
{
    DevToolsPage page;
    page.AttachByWebSocketUrl("ws://127.0.0.1:9333/devtools/page/A");
    page.frames.push_back(FrameRecord{"A+-*/", "text/html", "", "about:blank", "", "1+-*/"});
    page.newDocumentScripts = {"1"};
    DevToolsPage copy = page;
    copy.frames[0].url = "changed";
    copy.newDocumentScripts[0] = "2";
    EXPECT_EQ(page.frames[0].url, "about:blank");
    EXPECT_EQ(page.newDocumentScripts[0], "1");
    EXPECT_EQ(copy.targetId, "A");
}

}  // namespace
}  // namespace korvex::devtools
