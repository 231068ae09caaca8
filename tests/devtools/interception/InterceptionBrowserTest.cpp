// Interception against a headless Chromium and a local server of the test's own.
#include "devtools/commands/HandlerRegistrations.h"
#include "devtools/interception/Interception.h"
#include "devtools/page/DevToolsPage.h"
#include "json/jsondom/JsonDocument.h"
#include "tests/devtools/page/support/BrowserTestBed.h"
#include "tests/devtools/support/ProtocolTraceFile.h"
#include "tests/devtools/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace korvex::devtools::testing {
namespace {

// Bytes no text conversion leaves alone.
const std::string kBinary = std::string("\x89PNG\r\n\x1a\n\x00\x01\xff\xfe", 12) + std::string(3000, '\x7f');

// What the server saw, by path.
struct Seen {
    // Guards the members below: the server's handlers write them on its own threads while the test
    // reads them.
    std::mutex lock;
    std::map<std::string, int> hits;
    // The X-Test header of the latest /echo request, empty when it had none.
    std::string lastTestHeader;
    std::string lastBody;
};

// Stays allocated after TearDown, so a server handler that is still finishing while the bed is
// deleted can use it.
Seen* seen = nullptr;
BrowserTestBed* bed = nullptr;

void Count(const std::string& path)
{
    std::lock_guard guard(seen->lock);
    // The first visit creates the entry at 0. A path that was not requested therefore also reads
    // as 0 through [].
    ++seen->hits[path];
}

void AddRoutes(httplib::Server& routes)
{
    routes.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        SendHtml(response, "<!doctype html><title>page</title>");
    });
    routes.Get("/text", [](const httplib::Request& request, httplib::Response& response) {
        // The key holds the value of n without its name: /text?n=plain is counted as /text?plain,
        // and the tests must look it up in that form.
        Count(request.path + "?" + request.get_param_value("n"));
        // Keeps the browser from answering a repeated fetch out of its cache, which would make the
        // hit counts too low.
        response.set_header("Cache-Control", "no-store");
        response.set_content("original", "text/plain");
    });
    routes.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        // The route accepts digits only, so stoi has a number to read; /status/299 answers with
        // 299.
        response.status = std::stoi(request.matches[1].str());
        response.set_header("Cache-Control", "no-store");
        response.set_content("status", "text/plain");
    });
    routes.Get("/other", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("other", "text/plain");
    });
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        // Held until the handler returns, so header and body are from the same request. A test
        // that held this lock during a fetch of /echo would wait for itself.
        std::lock_guard guard(seen->lock);
        seen->lastTestHeader = request.get_header_value("X-Test");
        seen->lastBody = request.body;
        response.set_header("Cache-Control", "no-store");
        response.set_content("echo", "text/plain");
    };
    routes.Get("/echo", echo);
    routes.Post("/echo", echo);
    routes.Get("/cookies", [](const httplib::Request&, httplib::Response& response) {
        // set_header adds a line and does not replace the earlier one, so both cookies and both
        // X-Multi values are sent.
        response.set_header("Set-Cookie", "first=1; Path=/");
        response.set_header("Set-Cookie", "second=2; Path=/");
        response.set_header("X-Multi", "one");
        response.set_header("X-Multi", "two");
        response.set_header("Cache-Control", "no-store");
        response.set_content("cookies", "text/plain");
    });
    routes.Get("/binary", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        response.set_content(kBinary, "application/octet-stream");
    });
    routes.Get("/frames.html", [](const httplib::Request&, httplib::Response& response) {
        // The child comes from the other site, so the browser can run it in a process of its own.
        // `bed` is read when the request arrives, after it has been assigned.
        SendHtml(response, "<!doctype html><iframe src=\"" + bed->CrossSiteUrl("/child.html") + "\"></iframe>");
    });
    routes.Get("/child.html", [](const httplib::Request&, httplib::Response& response) {
        // The address is relative, so the picture is requested from the child's site and not from
        // the page's.
        SendHtml(response, "<!doctype html><img src=\"/binary?child\">");
    });
}

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Created before the bed, because the server's handlers use it from the first request on.
        seen = new Seen;
        bed = new BrowserTestBed(AddRoutes);
    }
    void TearDown() override
    {
        delete bed;
        bed = nullptr;
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// Makes the answer a response of its own: one header (none when `header` is empty) and a text body.
void AnswerWith(json::JsonDocument& info, const std::string& header, const std::string& value, const std::string& body)
{
    auto* allocator = info.GetAllocator();
    // The old member is removed before the new one is added, as adding alone could leave two of
    // the same name. At the request stage the info has no response members yet, and there is
    // nothing to replace.
    info.RemoveMember("xyt");
    json::JsonValue headers = info.AddMemberObject("xyt", allocator).FindMember("xyt");
    // With an empty name the header object stays but is empty, which still makes the answer a
    // response of its own.
    if (!header.empty())
        headers.AddMemberString(header, value, allocator);
    info.RemoveMember("ztnr");
    info.AddMemberString("ztnr", body, allocator);
    info.RemoveMember("isbase64");
    // The body above is plain text; with the flag of the old response it could be taken for
    // base64.
    info.AddMemberBool("isbase64", false, allocator);
}

// A page target at /page.html for one test, closed at its end.
class Interception : public ::testing::Test {
protected:
    // A fatal failure in here skips the test body but not TearDown, which therefore looks at id
    // before it closes something.
    void SetUp() override
    {
        ASSERT_TRUE(bed->Ready());
        url = bed->Url("/page.html");
        id = bed->Browser().NewTarget(url, page);
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(WaitUntil([&] {
            EvaluationResult result;
            // A new target is complete while it still shows its first, empty document; with the
            // address in the comparison that state does not count.
            return page.Evaluate("document.readyState+' '+location.href", {}, &result) &&
                   result.stringValue == "complete " + url;
        }));
    }

    void TearDown() override
    {
        if (id.empty())
            return;
        // The connection is given up before its target is closed.
        page.Disconnect();
        CloseTargetAndWait(bed->Browser(), id);
    }

    // Runs a script that ends in a promise of a text and returns the text.
    std::string Run(const std::string& script)
    {
        EvaluationResult result;
        // A method that returns a value can't use the fatal assertions, so a failed script is
        // recorded here and the caller goes on with whatever text the result holds, usually an
        // empty one.
        EXPECT_TRUE(page.Evaluate(script, {}, &result)) << script;
        EXPECT_FALSE(result.exceptionThrown) << result.description;
        return result.stringValue;
    }

    // A fetch of `path` read as "status statusText|body".
    std::string Fetch(const std::string& path, const std::string& options = "{}")
    {
        // Path and options are pasted into the script as they are, so options must be a JavaScript
        // object literal. A request that fails on the network gives the text failed, without a
        // status.
        return Run("fetch('" + path + "'," + options +
                   ").then(r=>r.text().then(t=>r.status+' '+r.statusText+'|'+t),e=>'failed')");
    }

    // Answers every held request with what `change` makes of its info.
    void Handle(std::function<void(json::JsonDocument& info, const std::string& url, bool requestStage)> change)
    {
        // A fatal failure here leaves this helper only; the test that called it goes on and is
        // marked as failed.
        ASSERT_TRUE(SetInterceptionHandler(
            page,
            [change](std::string& answer, const std::string&, bool requestStage, const std::string& url,
                     const std::string& info) {
                // A document of its own for this call, since handlers can run at the same time on
                // several threads.
                json::JsonDocument document;
                ASSERT_TRUE(document.Parse(info));
                change(document, url, requestStage);
                // Written after `change` has run. If the info can't be parsed, the assertion
                // returns earlier and the answer stays as it was handed in.
                answer = document.ToText();
            },
            "tag"));
    }

    DevToolsPage page;
    std::string id;
    std::string url;
};

TEST_F(Interception, WithoutAHandlerHeldRequestsGoOnUnchanged)
{
    // Set up before the first pattern, so that the command which turns interception on is in the
    // trace.
    const ProtocolTraceFile trace;  // shows what was held and what was sent

    ASSERT_TRUE(AddInterceptionPattern(page, "*", "", true));
    ASSERT_TRUE(AddInterceptionPattern(page, "*", "", true)) << "the same pattern again";
    EXPECT_EQ(trace.Count(page.connectionId, "send", {"\"Fetch.enable\""}), 1)
        << "the same pattern twice is sent once";
    EXPECT_EQ(Fetch("/text?n=plain"), "200 OK|original");
    // The page may have its answer before the trace shows both messages, so they are waited for
    // and not read once.
    EXPECT_TRUE(WaitUntil([&] {
        return trace.Count(page.connectionId, "recv", {"Fetch.requestPaused", "/text?n=plain"}) == 1 &&
               trace.Count(page.connectionId, "send", {"Fetch.continueRequest"}) >= 1;
    })) << "the request was held, and let go on";
    // The pattern covers documents too, so the navigation itself is held and must be let go for
    // the load to complete.
    ASSERT_TRUE(page.Navigate(bed->Url("/page.html?again")));
    EXPECT_TRUE(page.IsLoadComplete());

    // Once the last pattern is gone the browser holds nothing: the handler is never asked.
    std::atomic<int> asked{0};
    // This handler would abort what it is asked about, so a request held by mistake shows up
    // twice: in the count and as a failed fetch.
    ASSERT_TRUE(SetInterceptionHandler(
        page, [&](std::string& answer, auto&&...) { ++asked, answer = R"({"mnqqsb":true})"; }, "t"));
    // Added before the general pattern is removed, so interception stays on in between with a
    // pattern that /text does not match.
    ASSERT_TRUE(AddInterceptionPattern(page, "*other*", "", true));
    ASSERT_TRUE(RemoveInterceptionPattern(page, "*", "", true));
    EXPECT_EQ(Fetch("/text?n=removed"), "200 OK|original") << "only the other pattern is left";
    ASSERT_TRUE(ClearInterceptionPatterns(page));
    EXPECT_EQ(Fetch("/other"), "200 OK|other");
    EXPECT_EQ(asked.load(), 0);
}

TEST_F(Interception, TheRequestStageCanBeChanged)
{
    ASSERT_TRUE(AddInterceptionPattern(page, "*", "", true));
    Handle([this](json::JsonDocument& info, const std::string& url, bool requestStage) {
        EXPECT_TRUE(requestStage);
        auto* allocator = info.GetAllocator();
        // The info has no url member at first, so one is simply added; the page gets the other
        // route's body under the address it asked for.
        if (url.find("/text?n=redirect") != std::string::npos)
            info.AddMemberString("url", bed->Url("/other"), allocator);
        if (url.find("/echo?header") != std::string::npos)
            info.FindMember("qqt").AddMemberString("X-Test", "changed", allocator);
        if (url.find("/echo?post") != std::string::npos) {
            // The request already has a post body, so the old member goes first. The new one mixes
            // a multi-byte character, a quote and a backslash to try both JSON escaping and
            // encoding.
            info.RemoveMember("postData");
            info.AddMemberString("postData", "b=\xE4\xB8\xAD&c=\"\\", allocator);
        }
        if (url.find("/text?n=abort") != std::string::npos)
            info.AddMemberBool("mnqqsb", true, allocator);
        // A body alone is enough to answer at the request stage: the page sees status 200 and no
        // headers are needed.
        if (url.find("/text?n=hello") != std::string::npos)
            info.AddMemberString("ztnr", "hello", allocator);
    });
    EXPECT_EQ(Fetch("/text?n=redirect"), "200 OK|other");
    EXPECT_EQ(Fetch("/echo?header"), "200 OK|echo");
    {
        // The inner block gives the lock back before the next fetch; the /echo handler needs the
        // same lock, and holding it here would block the server.
        std::lock_guard guard(seen->lock);
        EXPECT_EQ(seen->lastTestHeader, "changed");
    }
    EXPECT_EQ(Fetch("/echo?post", "{method:'POST',body:'a=1'}"), "200 OK|echo");
    {
        std::lock_guard guard(seen->lock);
        EXPECT_EQ(seen->lastBody, "b=\xE4\xB8\xAD&c=\"\\") << "the server gets the new body, bytes exact";
    }
    EXPECT_EQ(Fetch("/text?n=abort"), "failed");
    EXPECT_EQ(Fetch("/text?n=hello"), "200 OK|hello");
    std::lock_guard guard(seen->lock);
    // The key is /text?hello because Count drops the name n; the lookup itself creates the entry
    // with 0.
    EXPECT_EQ(seen->hits["/text?hello"], 0) << "a synthetic answer never reaches the server";
}

TEST_F(Interception, TheResponseStageCanBeAnsweredOrPassedOn)
{
    // False as the last argument asks for the response stage, where the server has already
    // answered.
    ASSERT_TRUE(AddInterceptionPattern(page, "*", "", false));
    // The handler writes multiHeader on another thread, so both sides take this lock.
    std::mutex lock;
    std::string multiHeader;
    Handle([&](json::JsonDocument& info, const std::string& url, bool requestStage) {
        EXPECT_FALSE(requestStage);
        // Only headers and body are replaced; the 404 of the server's response stays, and its
        // phrase goes with it.
        if (url.find("/status/404") != std::string::npos)
            AnswerWith(info, "Content-Type", "text/plain; charset=UTF-8", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
        if (url.find("/cookies") != std::string::npos) {
            // Also true for /cookies?changed, which overwrites the value later; the check below
            // reads it before that fetch.
            std::lock_guard guard(lock);
            multiHeader = info.GetValueByPointer("/xyt/X-Multi").GetString();
        }
        if (url.find("/cookies?changed") != std::string::npos)
            AnswerWith(info, "Set-Cookie", "third=3; Path=/\nfourth=4; Path=/", "changed");
    });
    EXPECT_EQ(Fetch("/status/404"), "404 Not Found|\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80");
    // Page and test compute the same checksum: bytes 137 and 80 give 137, then 137*31 + 80 = 4327.
    // The largest step is about 3.1e10, which a JavaScript number still holds exactly, so the two
    // cannot differ through rounding.
    EXPECT_EQ(Run("fetch('/binary').then(r=>r.arrayBuffer()).then(b=>{const a=new Uint8Array(b);"
                  "let s=0;for(const x of a)s=(s*31+x)%1000000007;return a.length+' '+s})"),
              [] {
                  long long sum = 0;
                  // The cast is needed because char may be signed: byte 0x89 would count as -119
                  // here but as 137 in the page's Uint8Array.
                  for (const char c : kBinary)
                      sum = (sum * 31 + static_cast<unsigned char>(c)) % 1000000007;
                  // The length comes first, here 12 + 3000 = 3012, so a shortened body shows
                  // directly.
                  return std::to_string(kBinary.size()) + " " + std::to_string(sum);
              }())
        << "an unchanged answer passes the body through byte for byte";
    EXPECT_EQ(Fetch("/cookies"), "200 OK|cookies");
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(multiHeader, "one\ntwo") << "a repeated header reaches the handler as one member";
    }
    EXPECT_EQ(Fetch("/cookies?changed"), "200 OK|changed");
    // first and second were stored by the unchanged /cookies response, third and fourth come from
    // the handler's single header value, split at its line break.
    const std::string cookies = Run("Promise.resolve(document.cookie)");
    for (const char* cookie : {"first=1", "second=2", "third=3", "fourth=4"})
        EXPECT_NE(cookies.find(cookie), std::string::npos) << cookie << " in " << cookies;
}

TEST_F(Interception, AnUnknownStatusKeepsAnEmptyPhrase)
{
    ASSERT_TRUE(AddInterceptionPattern(page, "*status*", "", false));
    Handle([](json::JsonDocument& info, const std::string&, bool) { AnswerWith(info, "", "", "x"); });
    // The text is the status, a space, an empty phrase and then the bar, hence the space before
    // it.
    EXPECT_EQ(Fetch("/status/299"), "299 |x");
}

TEST_F(Interception, AnAnswerTheBrowserRefusesLetsTheRequestGoOnUnchanged)
{
    // Request headers the browser will not send, by the request's number: the changed continue is
    // refused and the request must go on as it came.
    static const std::pair<std::string, std::string> kRefusedHeaders[] = {
        {"Bad Name", "x"},
        {"", "x"},
        {"X-Test", "stray\rreturn"},
    };
    ASSERT_TRUE(AddInterceptionPattern(page, "*text*", "", true));
    ASSERT_TRUE(AddInterceptionPattern(page, "*echo*", "", true));
    Handle([](json::JsonDocument& info, const std::string& url, bool) {
        // The line break in the name makes this response unacceptable, and the original from the
        // server must arrive instead.
        if (url.find("/text?n=refused") != std::string::npos)
            AnswerWith(info, "Bad\nName", "x", "refused");
        const std::size_t at = url.find("/echo?refused");
        if (at == std::string::npos)
            return;
        // /echo?refused has 13 characters, so the rest of the address is the case number:
        // /echo?refused2 picks the entry at index 2.
        const auto& [name, value] = kRefusedHeaders[std::stoi(url.substr(at + 13))];
        info.FindMember("qqt").AddMemberString(name, value, info.GetAllocator());
    });
    EXPECT_EQ(Fetch("/text?n=refused"), "200 OK|original") << "a refused response of the handler's own";
    for (std::size_t i = 0; i < std::size(kRefusedHeaders); ++i) {
        {
            std::lock_guard guard(seen->lock);
            // A marker that no request sends. It tells a request that arrived without the header
            // (empty) from one that did not arrive (marker unchanged).
            seen->lastTestHeader = "not reached";
        }
        EXPECT_EQ(Fetch("/echo?refused" + std::to_string(i)), "200 OK|echo") << i;
        // Taken after the fetch and released at the end of the round, so the next fetch finds the
        // lock free.
        std::lock_guard guard(seen->lock);
        EXPECT_EQ(seen->lastTestHeader, "") << i << ": the request reaches the server without the refused header";
    }
}

// The handlers run side by side: each waits until kTogether of them are in at once, which never
// happens when they are called one at a time.
TEST_F(Interception, ManyHeldRequestsAreHandledAtOnceAndEachAnsweredOnce)
{
    constexpr int kRequests = 20;
    constexpr int kTogether = 8;
    ASSERT_TRUE(AddInterceptionPattern(page, "*text*", "", true));
    std::atomic<int> handled{0};
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    ASSERT_TRUE(SetInterceptionHandler(
        page,
        [&](std::string& answer, const std::string&, bool, const std::string&, const std::string& info) {
            ++handled;
            // Uses the value returned by the increment, as a separate read could already include
            // other threads.
            const int now = ++inside;
            int most = mostInside.load();
            // Raises the maximum without a lock. A failed exchange loads the current value into
            // `most`: with now = 5 and another thread having stored 6, the loop ends and 6 stays.
            while (now > most && !mostInside.compare_exchange_weak(most, now)) {
            }
            // Waits for the highest number reached and not for the current one. With 20 requests
            // and groups of 8, the last 4 would otherwise wait in vain; once 8 have met, later
            // handlers pass at once.
            WaitUntil([&] { return mostInside.load() >= kTogether; }, std::chrono::seconds(20));
            --inside;
            answer = info;
        },
        "together"));
    // The page counts the texts that are right and turns the count into a string, because Run
    // returns text.
    EXPECT_EQ(Run("Promise.all(Array.from({length:" + std::to_string(kRequests) +
                  "},(_, i)=>fetch('/text?n=many'+i).then(r=>r.text()))).then(a=>a.filter(t=>t=='original').length+'')"),
              std::to_string(kRequests));
    EXPECT_EQ(handled.load(), kRequests);
    EXPECT_GE(mostInside.load(), kTogether);
    std::lock_guard guard(seen->lock);
    // Exactly one hit each, under keys such as /text?many3: no request was lost and none was sent
    // twice.
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(seen->hits["/text?many" + std::to_string(i)], 1) << i;
}

// Handlers that never answer in time: more of them than the held-request threads, each blocked
// until the test lets it go. Every request goes on unchanged once the limit has passed, also those
// still waiting for a thread; events and calls of another connection keep flowing meanwhile; the
// late answers (a failure each) change nothing.
TEST_F(Interception, HandlersPastTheirLimitHoldUpNeitherTheirRequestsNorOtherConnections)
{
    constexpr int kRequests = 40;  // more than the 16 held-request threads and the 8 event threads
    // Shared with the handlers, which may still be waking when the test ends.
    struct Gate {
        std::mutex lock;
        std::condition_variable released;
        bool release = false;
        int asked = 0;
        // The flag is set under the lock and the waiters are woken after it, so none can check the
        // flag, miss the change and then sleep on.
        void LetGo()
        {
            {
                std::lock_guard guard(lock);
                release = true;
            }
            released.notify_all();
        }
    };
    const auto gate = std::make_shared<Gate>();
    // Serves as a guard for leaving the scope: its deleter opens the gate and frees nothing, since
    // the memory belongs to `gate`. This also runs when an assertion ends the test early, so the
    // handlers do not stay blocked for their full wait.
    const std::unique_ptr<Gate, std::function<void(Gate*)>> letGoAtEnd(gate.get(), [](Gate* g) { g->LetGo(); });
    // Short enough for the test, and far below the 120 seconds for which the handlers may block.
    ASSERT_TRUE(SetInterceptionAnswerLimit(page, std::chrono::seconds(2)));
    ASSERT_TRUE(AddInterceptionPattern(page, "*text*", "", true));
    ASSERT_TRUE(SetInterceptionHandler(
        page,
        [gate](std::string& answer, auto&&...) {
            std::unique_lock guard(gate->lock);
            ++gate->asked;
            // Waiting gives the lock back, so the other handlers can enter and be counted. The
            // condition also lets a handler pass that arrives after the gate was opened.
            gate->released.wait_for(guard, std::chrono::seconds(120), [&] { return gate->release; });
            // This answer would abort the request. As the page must read the original text, a late
            // answer that still had an effect would be noticed.
            answer = R"({"mnqqsb":true})";
        },
        "blocked"));
    // The script's last value is a promise already fulfilled, so Run returns while the fetches are
    // still held. Their count is stored in window.held later.
    EXPECT_EQ(Run("Promise.all(Array.from({length:" + std::to_string(kRequests) +
                  "},(_, i)=>fetch('/text?n=late'+i).then(r=>r.text()))).then(a=>window.held=a.filter(t=>t=='original')"
                  ".length+'');Promise.resolve('started')"),
              "started");
    // From here on 40 - 16 = 24 requests can still be without a thread, which is the state the
    // following checks need.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard guard(gate->lock);
        return gate->asked >= 16;
    })) << "the held-request threads are all taken";

    DevToolsPage other;
    const std::string otherId = bed->Browser().NewTarget(bed->Url("/page.html?other"), other);
    ASSERT_FALSE(otherId.empty());
    std::atomic<int> consoleEvents{0};
    ASSERT_TRUE(SetConsoleHandler(other, [&](auto&&...) { ++consoleEvents; }, "other"));
    EvaluationResult result;
    // The call must return while the handlers of the first page are blocked; the logged text
    // causes an event on this connection as well.
    EXPECT_TRUE(other.Evaluate("console.log('flowing'); 6*7", {}, &result));
    EXPECT_EQ(result.numberValue, 42);
    EXPECT_TRUE(WaitUntil([&] { return consoleEvents.load() > 0; })) << "the other connection's events are handled";

    // Until the last fetch is done the variable is unset and reads as the text undefined, so the
    // poll goes on. It passes with the gate still closed.
    EXPECT_TRUE(WaitUntil([&] { return Run("Promise.resolve(String(window.held))") == std::to_string(kRequests); }))
        << "every request went on unchanged";
    // Opened only now, so the answers given from here on are late ones.
    gate->LetGo();
    {
        std::lock_guard guard(seen->lock);
        // A single hit for each number shows that going on after the limit did not send a request
        // again.
        for (int i = 0; i < kRequests; ++i)
            EXPECT_EQ(seen->hits["/text?late" + std::to_string(i)], 1) << i;
    }
    // The pattern does not cover /other, so this shows that the page still works and is no further
    // test of the handler.
    EXPECT_EQ(Fetch("/other"), "200 OK|other") << "the page goes on";
    other.Disconnect();
    CloseTargetAndWait(bed->Browser(), otherId);
}

TEST_F(Interception, AHandlerThatThrowsLetsTheRequestGoOn)
{
    ASSERT_TRUE(AddInterceptionPattern(page, "*text*", "", true));
    ASSERT_TRUE(SetInterceptionHandler(
        page, [](std::string&, const std::string&, bool, const std::string&, const std::string&) {
            // Leaves without having set an answer; the request must reach the server as if it had
            // been let go.
            throw std::runtime_error("handler");
        },
        "throws"));
    EXPECT_EQ(Fetch("/text?n=thrown"), "200 OK|original");
}

TEST_F(Interception, AChildFrameAttachedLaterIsInterceptedToo)
{
    // Set before the navigation, while the child frame does not exist; the pattern has to be
    // applied to it when it attaches.
    ASSERT_TRUE(AddInterceptionPattern(page, "*binary*", "", true));
    std::mutex lock;
    std::vector<std::string> urls;
    ASSERT_TRUE(SetInterceptionHandler(
        page,
        [&](std::string& answer, const std::string&, bool, const std::string& url, const std::string& info) {
            // Held for the whole call, as the list can grow from several threads while the test
            // looks through it.
            std::lock_guard guard(lock);
            urls.push_back(url);
            answer = info;
        },
        "frames"));
    ASSERT_TRUE(page.Navigate(bed->Url("/frames.html")));
    ASSERT_TRUE(page.IsLoadComplete());
    // Waits for an address with both the other site's host name and the child's query, because the
    // page itself makes no such request.
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard guard(lock);
        for (const std::string& seenUrl : urls)
            if (seenUrl.find("localhost") != std::string::npos && seenUrl.find("binary?child") != std::string::npos)
                return true;
        return false;
    })) << "the out-of-process frame's own request was held and shown";
}

}  // namespace
}  // namespace korvex::devtools::testing
