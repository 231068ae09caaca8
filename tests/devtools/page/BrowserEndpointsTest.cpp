/*
 * Runs a DevToolsBrowser against a local HTTP server that plays the browser. SetUp installs the
 * routes, starts the server and gives its port to `browser`; a test then sets the page list with
 * SetList, calls `browser`, and compares the pages it gets or the requests that arrived. The
 * handlers run on the server's side while the test goes on, so `listBody` and `requests` are
 * shared under `mutex`. Fetching the list is not recorded, which leaves the requests that open,
 * close or activate targets.
 */
#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/LocalServer.h"

#include <gtest/gtest.h>

#include <mutex>

namespace korvex::devtools {
namespace {

// A stand-in for the browser's DevTools HTTP endpoints: "/json/list" answers whatever the test
// set, and every other request is recorded.
class BrowserEndpointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        httplib::Server& routes = server.Routes();
        // Registered ahead of the general pattern below, which would match this path too; the
        // server takes the first route that fits.
        routes.Get("/json/list", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(listBody, "application/json");
        });
        const auto record = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            std::string target = request.path;
            // An address sent as "?about:blank" has no '=', so the server parses it as a parameter
            // name without a value. Adding the first name to the path gives back
            // "/json/new?about:blank".
            if (!request.params.empty())
                target += "?" + request.params.begin()->first;
            requests.push_back(request.method + " " + target);
            if (request.path == "/json/new") {
                response.set_content(R"({"id":"NEW","type":"page","url":"about:blank","webSocketDebuggerUrl":")" +
                                         WebSocketUrl("NEW") + "\"}",
                                     "application/json");
            }
        };
        // GET and PUT are both accepted and the method is part of the recorded text, so a request
        // with the wrong one shows up in the comparison.
        routes.Get(R"(/json/.*)", record);
        routes.Put(R"(/json/.*)", record);
        ASSERT_TRUE(server.Start());
        // Has to follow Start, which is when the server has a port to give.
        browser.SetPort(server.Port(), kTransportFetch);
    }

    std::string WebSocketUrl(const std::string& id) const
    {
        return "ws://127.0.0.1:" + std::to_string(server.Port()) + "/devtools/page/" + id;
    }

    std::string Target(const std::string& type, const std::string& id, const std::string& extra = {}) const
    {
        return R"({"type":")" + type + R"(","id":")" + id + R"(","url":"http://x/)" + id + R"(","title":"T)" + id +
               R"(","webSocketDebuggerUrl":")" + WebSocketUrl(id) + "\"" + extra + "}";
    }

    void SetList(const std::string& body)
    {
        std::lock_guard lock(mutex);
        listBody = body;
    }

    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(mutex);
        return requests;
    }

    static std::vector<std::string> TargetIds(const std::vector<DevToolsPage>& pages)
    {
        std::vector<std::string> ids;
        for (const DevToolsPage& page : pages)
            ids.push_back(page.targetId);
        return ids;
    }

    testing::LocalServer server;
    DevToolsBrowser browser;
    std::mutex mutex;
    std::string listBody;
    std::vector<std::string> requests;
};

using Texts = std::vector<std::string>;

TEST_F(BrowserEndpointsTest, OnlyPagesBecomeObjects)
{
    SetList("[" + Target("page", "A") + "," + Target("iframe", "F", R"(,"parentId":"A")") + "," +
            Target("browser_ui", "U") + "," + Target("page", "B") + "]");
    EXPECT_EQ(browser.CountPageTargets(), 2);
    std::vector<DevToolsPage> pages;
    EXPECT_EQ(browser.ListTargets(pages), 2);
    EXPECT_EQ(TargetIds(pages), (Texts{"A", "B"}));
    EXPECT_TRUE(pages[0].untouched);
    EXPECT_EQ(pages[0].webSocketUrl, WebSocketUrl("A"));

    // The old entry shows that the list is replaced and not added to.
    Texts ids{"stale"};
    EXPECT_EQ(browser.ListPageIds(ids), 2);
    EXPECT_EQ(ids, (Texts{"A", "B"}));
    // Starts as true so that the lookup has to write false. F is in the list, but as an iframe,
    // and so is not found as a page.
    bool found = true;
    browser.FindPageById("F", found);
    EXPECT_FALSE(found);
    EXPECT_EQ(browser.FindPageByUrlAndTitle("/B", "", found).targetId, "B");
    EXPECT_TRUE(found);
    EXPECT_EQ(browser.FindPageByUrlAndTitle("", "", found).targetId, "A");

    DevToolsPage first;
    EXPECT_EQ(browser.GetFirstPageCounted(first), 2);
    EXPECT_EQ(first.targetId, "A");
}

TEST_F(BrowserEndpointsTest, ListTargetsFollowsTheBrowser)
{
    SetList("[" + Target("page", "A") + "," + Target("page", "B") + "," + Target("page", "C") + "]");
    std::vector<DevToolsPage> pages;
    ASSERT_EQ(browser.ListTargets(pages), 3);
    // The server sends "TB" for this page, so the changed title reveals later whether the object
    // was kept or built anew.
    pages[1].title = "kept object";
    pages.emplace_back();  // an object without target id is dropped

    // B stays the same object, A and C went away, D and E are new and come last in list order.
    SetList("[" + Target("page", "D") + "," + Target("page", "B") + "," + Target("page", "E") + "]");
    EXPECT_EQ(browser.ListTargets(pages), 3);
    EXPECT_EQ(TargetIds(pages), (Texts{"B", "D", "E"}));
    EXPECT_EQ(pages[0].title, "kept object");

    // No answer leaves the list; an answer that is not JSON empties it.
    SetList("");
    EXPECT_EQ(browser.ListTargets(pages), 3);
    SetList("<html>not json</html>");
    EXPECT_EQ(browser.ListTargets(pages), 0);
    EXPECT_TRUE(pages.empty());
    DevToolsPage first;
    // A failed call has to clear the object it was given, so it starts with an id that must be
    // gone afterwards.
    first.targetId = "untouched";
    EXPECT_FALSE(browser.GetFirstPage(first));
    EXPECT_EQ(first.targetId, "");
    EXPECT_EQ(browser.CountPageTargets(), 0);
}

TEST_F(BrowserEndpointsTest, NewTargetAsksWithPut)
{
    DevToolsPage page;
    EXPECT_EQ(browser.NewTarget("", page), "NEW");
    EXPECT_EQ(page.targetId, "NEW");
    EXPECT_EQ(browser.NewTarget("about:blank", page), "NEW");
    EXPECT_EQ(Requests(), (Texts{"PUT /json/new", "PUT /json/new?about:blank"}));

    // An address that would break the request line is not sent.
    DevToolsPage untouched;
    EXPECT_EQ(browser.NewTarget("about:blank HTTP/1.1\r\nX: y", untouched), "");
    EXPECT_EQ(untouched.targetId, "");
    // Still the two requests from above, so the address was refused before anything was sent.
    EXPECT_EQ(Requests().size(), 2u);
}

// Only targets this object opened are closed as extra ones: the page targets listed (a user's tabs,
// another program's) are never touched.
TEST_F(BrowserEndpointsTest, ClosingExtraTargetsClosesOnlyTheOnesItOpened)
{
    SetList("[" + Target("page", "A") + "," + Target("page", "B") + "," + Target("page", "C") + "]");
    // Three pages are listed but none was opened through `browser`, so no request may go out.
    browser.CloseExtraTargets();
    EXPECT_EQ(Requests(), Texts{});
    DevToolsPage made;
    ASSERT_EQ(browser.NewTarget("", made), "NEW");
    // The argument names the target to keep, so the one just opened stays.
    browser.CloseExtraTargets("NEW");
    EXPECT_EQ(Requests(), Texts{"PUT /json/new"});
    // The first call closes NEW and forgets it; the second has nothing left to close, which is why
    // one close request is expected.
    browser.CloseExtraTargets();
    browser.CloseExtraTargets();
    EXPECT_EQ(Requests(), (Texts{"PUT /json/new", "GET /json/close/NEW"}));

    SetList("[" + Target("page", "A") + "]");
    // With a single page listed, no close request is sent; with two, as below, the first one, A,
    // is closed.
    browser.CloseFirstTarget();
    EXPECT_EQ(Requests().size(), 2u);

    SetList("[" + Target("page", "A") + "," + Target("page", "B") + "]");
    browser.CloseFirstTarget();
    browser.ActivateTarget("B");
    // This id would lead out of "/json/activate/" to another endpoint. The expected list ends with
    // B, so nothing is sent for it.
    browser.ActivateTarget("../version");
    EXPECT_EQ(Requests(),
              (Texts{"PUT /json/new", "GET /json/close/NEW", "GET /json/close/A", "GET /json/activate/B"}));
}

}  // namespace
}  // namespace korvex::devtools
