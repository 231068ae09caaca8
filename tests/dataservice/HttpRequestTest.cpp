/*
 * Sends real requests over loopback to a RecordingServer and compares the raw bytes that arrive
 * with the exact text expected, so header order, added headers and body all count. A test gives
 * the server a responder, calls HttpRequest with the options under test, then reads the recorded
 * requests and the output variables. Failures, stops and proxies are provoked the same way: by the
 * address of a server that has gone, a responder that returns nothing, or a server that plays the
 * proxy. A request is recorded before it is answered, so once an answer is back the list can be
 * read without waiting.
 */
#include "dataservice/HttpRequest.h"
#include "dataservice/RequestHeaders.h"
#include "platform/core/Worker.h"
#include "RecordingServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

namespace korvex::dataservice {
namespace {

using testing::RecordingServer;
using testing::Response;

// The lambda holds its own copy of the response, because the server calls it from another thread
// long after this function has returned.
RecordingServer::Responder Answer(std::string response)
{
    return [response](const std::string&) { return response; };
}

std::string Text(const Bytes& bytes)
{
    return BytesAsString(bytes);
}

std::string Host(const RecordingServer& server)
{
    return "Host: " + server.Address() + "\r\n";
}

// The lines that completeHeaders adds to a request, in the order in which they go out. The Referer
// is the URL of the request itself, and a line the caller supplies takes the place of the default
// with the same name.
std::string DefaultLines(const std::string& url)
{
    return "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n";
}

TEST(HttpRequest, DefaultsSendExactlyTheBuiltHeaderBlock)
{
    RecordingServer server(Answer(Response("200 OK", {}, "hello")));
    const std::string url = server.Base() + "/Path?q=A";
    std::string headersOut;
    EXPECT_EQ(Text(HttpRequest({.url = url, .headersOut = &headersOut})), "hello");
    ASSERT_EQ(server.Requests().size(), 1u);
    // The whole request is compared, so one extra header, such as a User-Agent of the stack's own,
    // would fail here.
    EXPECT_EQ(server.Requests()[0], "GET /Path?q=A HTTP/1.1\r\n" + Host(server) + DefaultLines(url) + "\r\n");
    // The response head comes back without the blank line that ends it, and so without a final
    // line break.
    EXPECT_EQ(headersOut, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close");
}

TEST(HttpRequest, CallerLinesGoFirstInOrderWithNormalisedNames)
{
    RecordingServer server(Answer(Response("200 OK", {}, "")));
    const std::string url = server.Base() + "/";
    // The caller's accept-language suppresses the default one, which leaves only Accept and
    // Referer to be added after the caller's lines.
    HttpRequest({.url = url, .extraHeaders = "x-one: 1\r\nuser-agent: UA/1\r\naccept-language: en"});
    // With both flags off the names keep their small letters and nothing is added. A header with
    // an empty value is still sent, while the line without a colon is dropped.
    HttpRequest({.url = url,
                 .extraHeaders = "x-one: 1\r\nx-empty:\r\n\r\nnot a header",
                 .completeHeaders = false,
                 .normaliseHeaderNames = false});
    // Lone line feeds cannot smuggle a header: they end a line like CR LF does.
    HttpRequest({.url = url, .extraHeaders = "X-A: 1\nX-B: 2\rX-C: 3", .completeHeaders = false});
    ASSERT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(server.Requests()[0], "GET / HTTP/1.1\r\n" + Host(server) +
                                        "X-One: 1\r\nUser-Agent: UA/1\r\nAccept-Language: en\r\nAccept: */*\r\n"
                                        "Referer: " + url + "\r\n\r\n");
    EXPECT_EQ(server.Requests()[1], "GET / HTTP/1.1\r\n" + Host(server) + "x-one: 1\r\nx-empty:\r\n\r\n");
    EXPECT_EQ(server.Requests()[2], "GET / HTTP/1.1\r\n" + Host(server) + "X-A: 1\r\nX-B: 2\r\nX-C: 3\r\n\r\n");
}

TEST(HttpRequest, PostBodiesAndContentType)
{
    RecordingServer server(Answer(Response("200 OK", {}, "ok")));
    const std::string url = server.Base() + "/form";
    const std::string head = "POST /form HTTP/1.1\r\n" + Host(server);

    // Empty on entry, so the body is taken from postText and copied in here.
    Bytes postBytes;
    EXPECT_EQ(Text(HttpRequest({.url = url, .method = 1, .postText = "a=1&b=2", .postBytes = &postBytes})), "ok");
    // The caller sees the body that went out.
    EXPECT_EQ(Text(postBytes), "a=1&b=2");

    HttpRequest({.url = url, .method = 1, .postText = "plain", .extraHeaders = "content-type: text/plain"});

    // Bytes that are already filled win over postText and are left unchanged: the body has the 10
    // bytes of "from bytes", not the 7 of "ignored".
    Bytes given = ToBytes("from bytes");
    HttpRequest({.url = url, .method = 1, .postText = "ignored", .postBytes = &given});
    EXPECT_EQ(Text(given), "from bytes");

    HttpRequest({.url = url, .method = 1, .postText = "x", .completeHeaders = false});

    ASSERT_EQ(server.Requests().size(), 4u);
    EXPECT_EQ(server.Requests()[0], head + DefaultLines(url) +
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 7\r\n\r\na=1&b=2");
    // The caller's Content-Type stops the form default and keeps its place among the caller's
    // lines, ahead of the added ones.
    EXPECT_EQ(server.Requests()[1],
              head + "Content-Type: text/plain\r\n" + DefaultLines(url) + "Content-Length: 5\r\n\r\nplain");
    EXPECT_EQ(server.Requests()[2], head + DefaultLines(url) +
                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 10\r\n\r\nfrom bytes");
    // Nothing of the stack's own beyond Host and Content-Length.
    EXPECT_EQ(server.Requests()[3], head + "Content-Length: 1\r\n\r\nx");
}

TEST(HttpRequest, LargeBodyGoesOutWithoutExpect)
{
    RecordingServer server(Answer(Response("200 OK", {}, "ok")));
    // Two MiB is enough for some HTTP stacks to announce the body with Expect: 100-continue and
    // wait for an interim reply. This server sends none, and the exact comparison below would show
    // the extra line.
    const std::string body(2 * 1024 * 1024, 'b');
    EXPECT_EQ(Text(HttpRequest({.url = server.Base() + "/", .method = 3, .postText = body, .completeHeaders = false})),
              "ok");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "PUT / HTTP/1.1\r\n" + Host(server) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(HttpRequest, VerbCodes)
{
    // The return type is spelled out because the two return statements yield different types, a
    // literal and a std::string, from which a lambda cannot deduce one.
    RecordingServer server([](const std::string& request) -> std::optional<std::string> {
        // A reply to HEAD may announce a length but carries no body. The client must return at
        // once with nothing instead of waiting for the four bytes.
        if (request.starts_with("HEAD "))
            return "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n";
        return Response("200 OK", {}, "body");
    });
    const std::string url = server.Base() + "/v";
    // The last two rows lie just outside the valid range of codes and must behave like GET.
    const struct {
        int method;
        std::string requestStart;
        std::string body;
    } cases[] = {
        {0, "GET /v HTTP/1.1\r\n", "body"},      {1, "POST /v HTTP/1.1\r\n", "body"},
        {2, "HEAD /v HTTP/1.1\r\n", ""},         {3, "PUT /v HTTP/1.1\r\n", "body"},
        {4, "OPTIONS /v HTTP/1.1\r\n", "body"},  {5, "DELETE /v HTTP/1.1\r\n", "body"},
        {6, "TRACE /v HTTP/1.1\r\n", "body"},    {7, "CONNECT /v HTTP/1.1\r\n", "body"},
        {8, "GET /v HTTP/1.1\r\n", "body"},      {-1, "GET /v HTTP/1.1\r\n", "body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Bytes postBytes;
        // One server serves all the rows and its list keeps growing, so each row counts from where
        // the one before it ended.
        const std::size_t before = server.Requests().size();
        EXPECT_EQ(Text(HttpRequest({.url = url,
                                    .method = c.method,
                                    .postText = "x",
                                    .postBytes = &postBytes,
                                    .completeHeaders = false})),
                  c.body);
        ASSERT_EQ(server.Requests().size(), before + 1);
        const std::string request = server.Requests().back();
        EXPECT_TRUE(request.starts_with(c.requestStart)) << request;
        // Going through VerbName makes codes 8 and -1 count as GET here too. HEAD is the odd case:
        // it fills postBytes with "x" but sends no body.
        const bool isGet = VerbName(c.method) == "GET";
        const bool hasBody = !isGet && VerbName(c.method) != "HEAD";
        // Comparing with hasBody checks both directions: the length and body must be there for
        // verbs that carry one and absent for GET and HEAD.
        EXPECT_EQ(request.ends_with("Content-Length: 1\r\n\r\nx"), hasBody) << request;
        // Every verb but GET takes the bytes of postText into postBytes.
        EXPECT_EQ(Text(postBytes), isGet ? "" : "x");
    }
}

TEST(HttpRequest, CookiesInAndOut)
{
    const std::string setCookies = Response("200 OK", {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2"}, "ok");
    RecordingServer server(Answer(setCookies));
    const std::string url = server.Base() + "/c";
    const std::string plain = "GET /c HTTP/1.1\r\n" + Host(server) + DefaultLines(url);
    // In the third row the response sets a=1 and b=2, which go first; a=0 loses to the newer value
    // and c=3 is appended. A supplied "Cookie: " prefix is not doubled on the wire, but the merge
    // treats it as part of the cookie's name. Without the merge only the response's cookies come
    // out.
    const struct {
        std::optional<std::string> cookiesIn;
        bool merge;
        std::string cookieLine;
        std::string cookiesOut;
    } cases[] = {
        {std::nullopt, true, "", "a=1; b=2"},
        // Supplied but empty: no Cookie line, yet the merge runs.
        {"", true, "", "a=1; b=2"},
        {"a=0; c=3", true, "Cookie: a=0; c=3\r\n", "a=1; b=2; c=3"},
        {"Cookie: z=9", true, "Cookie: z=9\r\n", "a=1; b=2; Cookie: z=9"},
        {"a=0; c=3", false, "Cookie: a=0; c=3\r\n", "a=1; b=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookiesIn.value_or("(not supplied)"));
        // The old content proves that the output is replaced, not appended to.
        std::string cookiesOut = "stale";
        std::string headersOut;
        const std::size_t before = server.Requests().size();
        HttpRequest({.url = url,
                     .cookiesIn = c.cookiesIn,
                     .cookiesOut = &cookiesOut,
                     .headersOut = &headersOut,
                     .mergeCookies = c.merge});
        EXPECT_EQ(cookiesOut, c.cookiesOut);
        EXPECT_EQ(headersOut, setCookies.substr(0, setCookies.find("\r\n\r\n")));
        ASSERT_EQ(server.Requests().size(), before + 1);
        // The Cookie line goes last, after the default lines, and is absent when no cookies or an
        // empty text were supplied.
        EXPECT_EQ(server.Requests().back(), plain + c.cookieLine + "\r\n");
    }
}

TEST(HttpRequest, LongResponseHeadersKeepTheirCookies)
{
    // The cookie line comes after a header of 20,000 bytes, so code that reads the head into a
    // smaller fixed buffer would lose it.
    const std::string padding(20000, 'p');
    RecordingServer server(Answer(Response("200 OK", {"X-Padding: " + padding, "Set-Cookie: late=1"}, "ok")));
    std::string headersOut;
    std::string cookiesOut;
    HttpRequest({.url = server.Base() + "/", .cookiesOut = &cookiesOut, .headersOut = &headersOut});
    EXPECT_EQ(cookiesOut, "late=1");
    EXPECT_NE(headersOut.find(padding), std::string::npos);
}

TEST(HttpRequest, RedirectsFollowedUnlessForbidden)
{
    RecordingServer server([](const std::string& request) -> std::optional<std::string> {
        // The blank after the path makes this match /start alone, so the request for /end gets the
        // final answer.
        if (request.starts_with("GET /start "))
            return Response("302 Found", {"Location: /end", "Set-Cookie: r=1"}, "moved");
        return Response("200 OK", {}, "end");
    });
    const std::string url = server.Base() + "/start";
    std::string headersOut;
    std::string cookiesOut;
    EXPECT_EQ(Text(HttpRequest({.url = url, .cookiesOut = &cookiesOut, .headersOut = &headersOut})), "end");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_TRUE(server.Requests()[1].starts_with("GET /end HTTP/1.1\r\n"));
    // The stack keeps no cookies of its own: the redirect's cookie is not sent on.
    EXPECT_EQ(server.Requests()[1].find("Cookie"), std::string::npos);
    // Only the final response counts.
    EXPECT_EQ(headersOut, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close");
    EXPECT_EQ(cookiesOut, "");

    // Now the 302 is itself the final response: its body, headers and cookie come back, and the
    // count rises by one, from 2 to 3.
    EXPECT_EQ(Text(HttpRequest({.url = url, .cookiesOut = &cookiesOut, .headersOut = &headersOut, .noRedirect = true})),
              "moved");
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_TRUE(headersOut.starts_with("HTTP/1.1 302 Found\r\n"));
    EXPECT_EQ(cookiesOut, "r=1");
}

TEST(HttpRequest, RedirectFromHttpToHttpsIsFollowed)
{
    // The responder is not reached in this test: the server counts a connection that opens with a
    // TLS handshake and closes it without reading a request.
    RecordingServer secure(Answer(Response("200 OK", {}, "never")));
    RecordingServer plain(Answer(Response("301 Moved Permanently", {"Location: https://" + secure.Address() + "/s"}, "")));
    HttpRequest({.url = plain.Base() + "/"});
    // The secure server does not speak TLS; a handshake reaching it shows the redirect was taken.
    EXPECT_EQ(secure.TlsAttempts(), 1);
    EXPECT_TRUE(secure.Requests().empty());
}

// With sameOriginRedirectsOnly the caller's headers never reach another scheme, host or port.
TEST(HttpRequest, SameOriginRedirectsOnlyRefusesEveryOtherOrigin)
{
    RecordingServer other(Answer(Response("200 OK", {}, "other")));
    const std::string otherPort = std::to_string(other.Port());
    // {port} stands for the port of the row's own server, which is known only once that server
    // exists. The rows cover relative targets, a scheme in capitals, another port, another scheme
    // and another host name. localhost is refused because the host is compared by name, even if it
    // leads to the same machine.
    const struct {
        std::string location;
        bool followed;
    } cases[] = {
        {"/end", true},
        {"end", true},
        {"HTTP://127.0.0.1:{port}/end", true},
        {other.Base() + "/end", false},
        {"https://127.0.0.1:{port}/end", false},
        {"http://localhost:{port}/end", false},
        {"//127.0.0.1:" + otherPort + "/end", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // Declared before the server because the responder holds a reference to it: locals are
        // destroyed in reverse order, so the server's thread has ended before the string goes. It
        // is filled in before the request is sent, hence before the responder can read it.
        std::string location;
        RecordingServer server([&](const std::string& request) -> std::optional<std::string> {
            if (request.starts_with("GET /start "))
                return Response("302 Found", {"Location: " + location}, "moved");
            return Response("200 OK", {}, "end");
        });
        location = c.location;
        if (const std::size_t at = location.find("{port}"); at != std::string::npos)
            location.replace(at, 6, std::to_string(server.Port()));
        HttpOutcome outcome;
        const Bytes body = HttpRequest({.url = server.Base() + "/start",
                                        .extraHeaders = "X-Secret: s",
                                        .outcome = &outcome,
                                        .sameOriginRedirectsOnly = true});
        if (c.followed) {
            EXPECT_EQ(Text(body), "end");
            EXPECT_EQ(outcome.failure, HttpFailure::None);
            ASSERT_EQ(server.Requests().size(), 2u);
            // Within the same origin the caller's own header must travel on to the second request.
            EXPECT_NE(server.Requests()[1].find("X-Secret: s"), std::string::npos);
        } else {
            EXPECT_EQ(outcome.failure, HttpFailure::RedirectRefused);
            // A refused redirect still reports the status of the response that asked for it.
            EXPECT_EQ(outcome.status, 302);
            EXPECT_EQ(server.Requests().size(), 1u);
        }
    }
    // Checked after all the rows: no refused redirect reached the other server, neither as plain
    // HTTP nor as a TLS handshake.
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_EQ(other.TlsAttempts(), 0);

    // Without the option a redirect goes anywhere, as it always did.
    RecordingServer anywhere(Answer(Response("302 Found", {"Location: " + other.Base() + "/end"}, "")));
    HttpOutcome outcome;
    EXPECT_EQ(Text(HttpRequest({.url = anywhere.Base() + "/", .outcome = &outcome})), "other");
    EXPECT_EQ(outcome.failure, HttpFailure::None);
}

TEST(HttpRequest, OutcomeSaysHowTheRequestEnded)
{
    // The inner block destroys the server, which closes its listening socket. What is left is a
    // well-formed address where a connection is refused.
    std::string closedBase;
    {
        RecordingServer closed(Answer(""));
        closedBase = closed.Base();
    }
    RecordingServer ok(Answer(Response("200 OK", {}, "fine")));
    RecordingServer missing(Answer(Response("404 Not Found", {}, "missing")));
    // A responder without a response makes the server keep the connection open in silence until
    // the client closes it.
    RecordingServer silent([](const std::string&) { return std::nullopt; });
    // Status 0 means that no response arrived. A 404 is no failure, because the exchange itself
    // was completed.
    const struct {
        std::string url;
        HttpFailure failure;
        long status;
    } cases[] = {
        {ok.Base() + "/", HttpFailure::None, 200},
        // The status is the caller's to judge; the body comes as always.
        {missing.Base() + "/", HttpFailure::None, 404},
        {closedBase + "/", HttpFailure::Transport, 0},
        {"http://exa mple.com/", HttpFailure::Setup, 0},
        // A server that accepts and never answers: the idle time-out ends the wait.
        {silent.Base() + "/", HttpFailure::TimedOut, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpOutcome outcome;
        // The short time-out applies to every row but matters only for the silent server, where it
        // keeps the wait to about 300 milliseconds.
        HttpRequest({.url = c.url, .outcome = &outcome, .idleTimeout = std::chrono::milliseconds(300)});
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.status, c.status);
        // The message is empty exactly when there was no failure, so this one comparison covers
        // both cases.
        EXPECT_EQ(outcome.message.empty(), c.failure == HttpFailure::None) << outcome.message;
    }
    // The time-out must also close the connection; the server counts it as abandoned when its read
    // ends.
    EXPECT_TRUE(silent.WaitForAbandoned(1));
}

TEST(HttpRequest, HttpProxyGetsTheAbsoluteUrl)
{
    RecordingServer proxy(Answer(Response("200 OK", {}, "via proxy")));
    // The test serves nothing at this address, so an answer can only have come from the proxy.
    const std::string url = "http://127.0.0.1:1/x?y=Z";
    EXPECT_EQ(Text(HttpRequest({.url = url, .proxy = proxy.Address()})), "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // A plain HTTP proxy needs the absolute URL in the request line to know the target, and Host
    // names that target, not the proxy.
    EXPECT_EQ(proxy.Requests()[0], "GET " + url + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\n" + DefaultLines(url) + "\r\n");
}

TEST(HttpRequest, ProxiesOfTheEnvironmentAreNotUsed)
{
    RecordingServer server(Answer(Response("200 OK", {}, "direct")));
    // The variable points to a port that the test does not serve, so a request that obeyed it
    // would not bring back "direct".
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    const Bytes body = HttpRequest({.url = server.Base() + "/"});
    // Removed before the result is checked, so that later tests in this process do not inherit it.
    unsetenv("http_proxy");
    EXPECT_EQ(Text(body), "direct");
}

TEST(HttpRequest, SecureUrlTunnelsThroughTheProxyWithTheAgentString)
{
    // Refusing the CONNECT keeps the tunnel from opening, so the proxy records the CONNECT
    // requests and nothing of the requests meant for the target.
    RecordingServer proxy(Answer(Response("403 Forbidden", {}, "")));
    HttpRequest({.url = "https://127.0.0.1:1/x", .proxy = proxy.Address()});
    HttpRequest({.url = "https://127.0.0.1:1/x", .extraHeaders = "User-Agent: Agent/2", .proxy = proxy.Address()});
    ASSERT_EQ(proxy.Requests().size(), 2u);
    EXPECT_TRUE(proxy.Requests()[0].starts_with("CONNECT 127.0.0.1:1 HTTP/1.1\r\n")) << proxy.Requests()[0];
    // The tunnel request names the default agent, although the header block for the origin has no
    // User-Agent line unless the caller gives one. A caller's line replaces it in the second
    // request.
    EXPECT_NE(proxy.Requests()[0].find("\r\nUser-Agent: " + std::string(kDefaultAgent) + "\r\n"), std::string::npos);
    EXPECT_NE(proxy.Requests()[1].find("\r\nUser-Agent: Agent/2\r\n"), std::string::npos);
    // The origin's header block is not shown to the proxy.
    EXPECT_EQ(proxy.Requests()[0].find("Referer"), std::string::npos);
}

TEST(HttpRequest, SocksProxy)
{
    // In this mode the server completes the SOCKS5 handshake and then answers the request itself,
    // without connecting to the target.
    RecordingServer proxy(Answer(Response("200 OK", {}, "via socks")), RecordingServer::Mode::Socks5);
    const std::string url = "http://127.0.0.1:1/s";
    EXPECT_EQ(Text(HttpRequest({.url = url, .proxy = proxy.Address(), .socksProxy = true})), "via socks");
    EXPECT_EQ(proxy.SocksTargets(), std::vector<std::string>{"127.0.0.1:1"});
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // Behind a SOCKS proxy the request line holds only the path, as in a direct request, because
    // the target was already named in the handshake.
    EXPECT_EQ(proxy.Requests()[0], "GET /s HTTP/1.1\r\nHost: 127.0.0.1:1\r\n" + DefaultLines(url) + "\r\n");
}

TEST(HttpRequest, BodiesOfAnySizeAndShape)
{
    const std::string large(10 * 1024 * 1024, 'L');
    const struct {
        std::string response;
        std::string body;
    } cases[] = {
        {Response("200 OK", {}, ""), ""},
        {Response("200 OK", {}, large), large},
        {Response("404 Not Found", {}, "missing"), "missing"},
        // Cut off after half its announced length: what arrived is kept.
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(50, 'h'),
         std::string(50, 'h')},
        {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil close", "until close"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response.substr(0, 60));
        // A response is fixed when its server is built, so each row gets a server of its own.
        RecordingServer server(Answer(c.response));
        EXPECT_EQ(Text(HttpRequest({.url = server.Base() + "/"})), c.body);
    }
}

TEST(HttpRequest, NoConnectionGivesEmptyResults)
{
    std::string address;
    {
        RecordingServer closed(Answer(""));
        address = closed.Base();
    }
    std::string headersOut = "stale";
    std::string cookiesOut = "stale";
    EXPECT_TRUE(HttpRequest({.url = address + "/",
                             .cookiesIn = "k=1",
                             .cookiesOut = &cookiesOut,
                             .headersOut = &headersOut})
                    .empty());
    // Once a connection has been tried the old header text is cleared. The cookies are merged with
    // an empty set, which leaves the supplied k=1.
    EXPECT_EQ(headersOut, "");
    EXPECT_EQ(cookiesOut, "k=1");
}

TEST(HttpRequest, UnusableUrlLeavesTheOutputsAlone)
{
    std::string headersOut = "stale";
    std::string cookiesOut = "stale";
    Bytes postBytes;
    // A blank in the host, a line break in the host and an empty text all fail before a connection
    // is tried. Unlike a failed connection, this leaves the outputs untouched, and postText is not
    // copied into postBytes.
    for (const char* url : {"http://exa mple.com/", "http://a\r\nb/", ""}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(HttpRequest({.url = url,
                                 .method = 1,
                                 .postText = "p",
                                 .cookiesOut = &cookiesOut,
                                 .headersOut = &headersOut,
                                 .postBytes = &postBytes})
                        .empty());
        EXPECT_EQ(headersOut, "stale");
        EXPECT_EQ(cookiesOut, "stale");
        EXPECT_TRUE(postBytes.empty());
    }
}

// Runs one request on a worker and stops the worker once the server holds the request.
Bytes RequestStoppedMidway(RecordingServer& server, HttpOutcome& outcome)
{
    // Carries the body from the worker to this thread; its future allows a wait with a time limit,
    // which a plain join does not.
    std::promise<Bytes> result;
    std::future<Bytes> done = result.get_future();
    auto worker = platform::StartWorker(
        [&] { result.set_value(HttpRequest({.url = server.Base() + "/slow", .outcome = &outcome})); });
    // EXPECT is used throughout because the fatal ASSERT macros return without a value and so need
    // a void function.
    EXPECT_TRUE(worker);
    // Stopping earlier could end the request before it was sent, and then nothing would show that
    // a pending wait can be broken off.
    EXPECT_TRUE(server.WaitForRequests(1));
    platform::StopWorker(worker);
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The lambda refers to locals of this function and to the caller's outcome, so the worker must
    // have ended before this returns.
    platform::JoinWorker(worker);
    EXPECT_TRUE(ended);
    return ended ? done.get() : Bytes{};
}

TEST(HttpRequest, StopRequestEndsAServerThatNeverAnswers)
{
    RecordingServer server([](const std::string&) { return std::nullopt; });
    HttpOutcome outcome;
    EXPECT_TRUE(RequestStoppedMidway(server, outcome).empty());
    // A stop has its own failure value, apart from a time-out or a transport error.
    EXPECT_EQ(outcome.failure, HttpFailure::Stopped);
    // The connection is given up, not left behind.
    EXPECT_TRUE(server.WaitForAbandoned(1));
}

TEST(HttpRequest, StopTokenOfAPlainThreadAlsoEndsTheRequest)
{
    RecordingServer server([](const std::string&) { return std::nullopt; });
    std::stop_source source;
    std::promise<Bytes> result;
    std::future<Bytes> done = result.get_future();
    std::thread thread([&] {
        // HttpRequest is given no token as an argument, so the scope has to be set up on the
        // thread that makes the request and last until the call returns.
        platform::ScopedStopToken scope(source.get_token());
        result.set_value(HttpRequest({.url = server.Base() + "/"}));
    });
    // As with the worker, the stop is held back until the request is pending.
    ASSERT_TRUE(server.WaitForRequests(1));
    source.request_stop();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    thread.join();
}

}  // namespace
}  // namespace korvex::dataservice
