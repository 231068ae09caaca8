/*
 * Sends requests to a small local server and checks what goes out, what comes back and when a call
 * ends. The fixture registers its routes before it starts the server, and /echo returns the
 * request as text, so most checks are searches in the answer. The calls report failure only as an
 * empty string, which a successful answer without a body gives as well. /stall holds its answer
 * back until TearDown releases it, so that the timeout and stop tests end through the client.
 */
#include "devtools/page/DevToolsHttp.h"
#include "devtools/page/WinHttpFetch.h"
#include "platform/core/Worker.h"
#include "tests/devtools/support/LocalServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stop_token>
#include <thread>

namespace korvex::devtools {
namespace {

// Answers /echo with the method, the body and every header it got; other paths as named.
class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        httplib::Server& routes = server.Routes();
        // The answer is the method, the body and then one name=value line per header, each part
        // closed by a line break. A GET without a body thus begins with "GET\n\n".
        const auto echo = [](const httplib::Request& request, httplib::Response& response) {
            std::string text = request.method + "\n" + request.body + "\n";
            for (const auto& [name, value] : request.headers)
                text += name + "=" + value + "\n";
            response.set_content(text, "text/plain");
        };
        routes.Get("/echo", echo);
        routes.Put("/echo", echo);
        routes.Post("/echo", echo);
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        routes.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/echo");
        });
        routes.Get("/bad-utf8", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok\xFF", "text/plain");
        });
        routes.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(stallLock);
            // Ends as soon as ending is set, and after 60 seconds at the latest. The condition is
            // checked before the first wait, so a request that comes in during TearDown is not
            // held.
            released.wait_for(lock, std::chrono::seconds(60), [this] { return ending; });
            response.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.Start());
        base = "http://127.0.0.1:" + std::to_string(server.Port());
    }

    void TearDown() override
    {
        {
            // The flag changes under the lock, so a handler between its check and its wait cannot
            // miss it. Without the release, stopping the server could have to wait for a stalled
            // handler. The inner block frees the lock before the waiters wake.
            std::lock_guard lock(stallLock);
            ending = true;
        }
        released.notify_all();
        server.Stop();
    }

    testing::LocalServer server;
    std::string base;
    std::mutex stallLock;
    std::condition_variable released;
    // Read and written under stallLock.
    bool ending = false;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(HttpFetchTest, SendsTheDefaultHeadersWithoutOptions)
{
    // Without options the requested address is sent as its own referrer, and a content type goes
    // out although a GET has no body.
    const std::string answer = WinHttpFetch(base + "/echo");
    EXPECT_TRUE(answer.starts_with("GET\n\n")) << answer;
    EXPECT_TRUE(Has(answer, "Referer=" + base + "/echo\n"));
    EXPECT_TRUE(Has(answer, "Accept=*/*\n"));
    EXPECT_TRUE(Has(answer, "Accept-Language=zh-cn\n"));
    EXPECT_TRUE(Has(answer, "User-Agent=Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)\n"));
    EXPECT_TRUE(Has(answer, "Content-Type=application/x-www-form-urlencoded\n"));
}

TEST_F(HttpFetchTest, MethodBodyCookieAndOwnHeaders)
{
    WinHttpFetchOptions options;
    // Lower case on purpose: the server has to receive "PUT".
    options.method = "put";
    options.body = "a=1&b=2";
    options.cookie = "session=abc";
    // Lines may end in "\r\n" or "\n", the space after the colon is optional, and a line without a
    // colon is dropped. The lone "\r" must not start another header: "Injected" may appear nowhere
    // in the answer, not even within a value.
    options.headers = "X-One: 1\r\nno colon line\r\nX-Two:2\nX-Evil: a\rInjected: yes";
    const std::string answer = WinHttpFetch(base + "/echo", options);
    EXPECT_TRUE(answer.starts_with("PUT\na=1&b=2\n")) << answer;
    EXPECT_TRUE(Has(answer, "Cookie=session=abc\n"));
    EXPECT_TRUE(Has(answer, "X-One=1\n"));
    EXPECT_TRUE(Has(answer, "X-Two=2\n"));
    EXPECT_FALSE(Has(answer, "Injected"));
    EXPECT_FALSE(Has(answer, "Referer="));  // own headers replace the default ones

    options = {};
    options.method = "POST";
    options.body = "text body";
    // With both bodies set, bodyBytes wins. The explicit length keeps the zero byte inside: 5 + 1
    // + 4 = 10. The expected start is 16 bytes long, from "POST\n" with 5, the body with 10 and a
    // line break.
    options.bodyBytes = std::string("bytes\0body", 10);
    EXPECT_TRUE(WinHttpFetch(base + "/echo", options).starts_with(std::string("POST\nbytes\0body\n", 16)));

    options = {};
    // A PUT without a body still has to state a length of 0.
    options.method = "PUT";
    const std::string empty = WinHttpFetch(base + "/echo", options);
    EXPECT_TRUE(empty.starts_with("PUT\n\n")) << empty;
    EXPECT_TRUE(Has(empty, "Content-Length=0\n"));
}

TEST_F(HttpFetchTest, RedirectsStatusAndFailures)
{
    // Redirects are followed by default, so this answer comes from /echo. With noRedirect the
    // redirect itself is the answer, and it has no body.
    EXPECT_TRUE(WinHttpFetch(base + "/moved").starts_with("GET\n"));
    WinHttpFetchOptions noRedirect;
    noRedirect.noRedirect = true;
    EXPECT_EQ(WinHttpFetch(base + "/moved", noRedirect), "");

    // The fetch gives every body; the plain transport only a 200 answer's.
    EXPECT_EQ(WinHttpFetch(base + "/missing"), "not here");
    EXPECT_EQ(DevToolsHttpGet(base + "/missing", kTransportFetch), "not here");
    EXPECT_EQ(DevToolsHttpGet(base + "/missing", kTransportPlainHttp), "");
    EXPECT_TRUE(DevToolsHttpGet(base + "/echo", kTransportPlainHttp).starts_with("GET\n"));
    EXPECT_TRUE(DevToolsHttpPut(base + "/echo", kTransportPlainHttp).starts_with("PUT\n"));
    EXPECT_TRUE(DevToolsHttpPut(base + "/echo", kTransportFetch).starts_with("PUT\n"));
    // The byte FF is not valid in UTF-8 and comes back as U+FFFD, which takes three bytes, through
    // either transport.
    EXPECT_EQ(DevToolsHttpGet(base + "/bad-utf8"), "ok\xEF\xBF\xBD");
    EXPECT_EQ(DevToolsHttpGet(base + "/bad-utf8", kTransportPlainHttp), "ok\xEF\xBF\xBD");

    // An empty address, a scheme that the call does not speak and a line break within the address
    // all end in an empty answer.
    EXPECT_EQ(WinHttpFetch(""), "");
    EXPECT_EQ(WinHttpFetch("ftp://127.0.0.1/x"), "");
    EXPECT_EQ(WinHttpFetch(base + "/echo\r\nX: y"), "");
    EXPECT_EQ(DevToolsHttpGet("ws://127.0.0.1:1/x", kTransportPlainHttp), "");
}

TEST_F(HttpFetchTest, ASilentServerTimesOut)
{
    WinHttpFetchOptions options;
    options.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WinHttpFetch(base + "/stall", options), "");
    // The lower bound shows that the call waited for its limit and did not simply fail at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(HttpFetchTest, AStoppedWorkerEndsTheRequest)
{
    std::stop_source stop;
    // A text that the call would not return, so the empty string below must have come from it.
    std::string answer = "unset";
    std::thread worker([&] {
        // Created inside the worker's thread, because the fetch takes no token argument and has to
        // find this one by itself.
        platform::ScopedStopToken token(stop.get_token());
        WinHttpFetchOptions options;
        options.timeoutSeconds = -1;  // the stack's own limits: 30 s without data
        answer = WinHttpFetch(base + "/stall", options);
    });
    // Gives the request time to reach the stalled handler, so that the stop meets a running
    // request.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    stop.request_stop();
    // The join comes before answer is read; it makes the worker's write visible here without a
    // lock.
    worker.join();
    EXPECT_EQ(answer, "");
    // Ten seconds lie well below the 30 second limit and the 60 second stall, so neither of them
    // can have ended the call.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace korvex::devtools
