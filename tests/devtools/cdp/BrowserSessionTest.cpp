/*
 * Drives a real headless Chromium through the connection layer: one test checks replies to single
 * calls, the other a navigation whose child frame lives in another process. The fixture finds the
 * blank page's debugger path, opens a connection on it and sends commands through Command. Load
 * states and execution contexts arrive as events after a command's reply, so the navigation test
 * polls the recorded state before it evaluates anything in the two frames.
 */
#include "devtools/cdp/ConnectionLists.h"
#include "tests/devtools/cdp/CdpTestSupport.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tests/devtools/support/LocalServer.h"

using namespace korvex::devtools;
using namespace korvex::devtools::testing;

namespace {

constexpr int kReplyTimeoutMs = 10000;

// Pages served to the browser: a page on 127.0.0.1 whose iframe comes from localhost is a
// different site, so the browser runs that frame in a process of its own.
class FixturePages {
public:
    FixturePages()
    {
        // Routes are registered before the server starts, so the handler reads the port when a
        // request comes in. It captures this object, which must therefore stay in place while the
        // server runs.
        server_.Routes().Get("/index.html", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><p>main</p><iframe src=\"http://localhost:" +
                                     std::to_string(server_.Port()) + "/child.html\"></iframe></body></html>",
                                 "text/html; charset=utf-8");
        });
        server_.Routes().Get("/child.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><p id=\"c\">child</p></body></html>", "text/html; charset=utf-8");
        });
        started_ = server_.Start();
    }

    bool Started() const { return started_; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
    }

private:
    LocalServer server_;
    bool started_ = false;
};

class BrowserSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartAutomation(kReplyTimeoutMs, true);
        ASSERT_TRUE(pages.Started());
        ASSERT_TRUE(chromium.Started());
        path = chromium.FindPagePath("about:blank");
        ASSERT_FALSE(path.empty());
        // The target id is the last path segment: "/devtools/page/AB12" gives "AB12". The
        // navigation test also uses it as the id of the main frame.
        targetId = path.substr(path.rfind('/') + 1);
        const std::string url = "ws://127.0.0.1:" + std::to_string(chromium.Port()) + path;
        page.connectionId = OpenConnection("127.0.0.1", chromium.Port(), path, url);
        page.connectionKey = page.connectionId;
        ASSERT_GT(page.connectionId, 0);
    }

    // Runs before the fixture's members are destroyed, so the connection is closed while the
    // browser still exists.
    void TearDown() override { CloseConnection(path); }

    CallResult Command(const std::string& text) { return Call(page.connectionId, text, page.connectionKey); }

    HeadlessChromium chromium;
    FixturePages pages;
    std::string path;
    std::string targetId;
    ConnectionRef page;
};

TEST_F(BrowserSession, ACallIsAnsweredByTheBrowser)
{
    const CallResult result = Command(R"({"method":"Runtime.evaluate","params":{"expression":"1+1"}})");
    ASSERT_EQ(result.code, kCallReplied);
    EXPECT_NE(result.reply.find(R"("value":2)"), std::string::npos) << result.reply;

    // The three escaped bytes are one character in UTF-8: E4 B8 AD carries 4, 56 and 45, and
    // 4*4096 + 56*64 + 45 = 20013. Any other value means the text was re-encoded or cut on its way
    // to the browser.
    const CallResult text = Command("{\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"'\xE4\xB8\xAD'.charCodeAt(0)\"}}");
    ASSERT_EQ(text.code, kCallReplied);
    EXPECT_NE(text.reply.find(R"("value":20013)"), std::string::npos) << text.reply;

    // An error from the browser is still a reply: the code only says that an answer came, and the
    // caller has to look for "error" in the text.
    const CallResult unknown = Command(R"({"method":"Page.handleFileChooser"})");
    ASSERT_EQ(unknown.code, kCallReplied);
    EXPECT_NE(unknown.reply.find(R"("error":)"), std::string::npos);
}

TEST_F(BrowserSession, ANavigationWithACrossSiteFrameLoadsCompletely)
{
    ASSERT_EQ(Command(R"({"method":"Page.enable"})").code, kCallReplied);
    ASSERT_EQ(Command(R"({"method":"Runtime.enable"})").code, kCallReplied);
    // Must precede the navigation. From here on a new child target starts paused, and the load can
    // finish only if the layer lets that target run by itself; the test sends no such command.
    ASSERT_EQ(Command(R"({"method":"Target.setAutoAttach","params":{"autoAttach":true,"waitForDebuggerOnStart":true,"flatten":true}})")
                  .code,
              kCallReplied);
    ASSERT_EQ(Command(R"({"method":"Page.navigate","params":{"url":")" + pages.Url("/index.html") + "\"}}").code,
              kCallReplied);

    // The main frame stops loading only after its load event, which waits for the child frame.
    // (Enabling the page reported a stop of the blank page before; it must not count.)
    ASSERT_TRUE(WaitUntil([&] {
        // The child frame has an id of its own, so its stop does not end this wait.
        for (const auto& state : FrameLoadStatesOf(page.connectionKey))
            if (state.frameId == targetId && state.stopped)
                return true;
        return false;
    }));
    // The session part is empty because the main frame is reached on the page's connection
    // directly, without an attached session.
    const std::string mainFrameKey = JoinKey(targetId, "");

    // The child's own context comes on its session once it runs.
    std::string childSession;
    // The two contexts may be reported in either order, so each poll looks for both. Only a frame
    // in an attached session has a session part in its key, which is how the child is told from
    // the main frame.
    ASSERT_TRUE(WaitUntil([&] {
        bool mainContext = false;
        for (const auto& context : ExecutionContextsOf(page.connectionKey)) {
            mainContext = mainContext || context.frameKey == mainFrameKey;
            if (!KeySessionPart(context.frameKey).empty())
                childSession = std::string(KeySessionPart(context.frameKey));
        }
        return mainContext && !childSession.empty();
    }));

    const CallResult state = Command(R"({"method":"Runtime.evaluate","params":{"expression":"document.readyState"}})");
    EXPECT_NE(state.reply.find(R"("value":"complete")"), std::string::npos) << state.reply;
    // The sessionId beside "params" directs the command to the child's session. The main document
    // has no element with id "c", so the text "child" proves that the right frame answered.
    const CallResult child = Command(R"({"method":"Runtime.evaluate","params":{"expression":"document.getElementById('c').textContent"},"sessionId":")" +
                                     childSession + "\"}");
    EXPECT_NE(child.reply.find(R"("value":"child")"), std::string::npos) << child.reply;
}

}  // namespace
