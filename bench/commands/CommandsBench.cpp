// Times what the operation layer adds to a command: InsertText of one character and GetCookies
// with 50 cookies set, each beside the same command sent through a bare Call whose reply is left
// unread, alternating in blocks in one run against a headless Chromium.
#include "bench/support/Timing.h"
#include "devtools/cdp/Automation.h"
#include "devtools/commands/Cookies.h"
#include "devtools/commands/Keyboard.h"
#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tests/devtools/support/LocalServer.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace korvex::devtools;
using korvex::bench::Summarise;
using korvex::bench::TimeOne;

namespace {

constexpr int kCalls = 1000;
// Divides kCalls evenly: 1000 calls make 20 blocks of each kind. A size that does not divide it
// would run more calls than kCalls, because blocks are never cut short.
constexpr int kBlock = 50;
constexpr int kCookies = 50;

// The samples of the two sides stay apart, while failures counts both together.
struct Pair {
    std::vector<double> operation;
    std::vector<double> bare;
    int failures = 0;
};

// kCalls of each, in alternating blocks of kBlock so that drift of the machine hits both alike.
Pair Measure(const std::function<bool()>& operation, const std::function<bool()>& bare)
{
    Pair pair;
    for (int done = 0; done < kCalls; done += kBlock) {
        // The operation's block always goes first, and each call is timed singly, so a block is
        // only an order of execution and not a unit of measurement.
        for (int i = 0; i < kBlock; ++i)
            pair.operation.push_back(TimeOne(operation, pair.failures));
        for (int i = 0; i < kBlock; ++i)
            pair.bare.push_back(TimeOne(bare, pair.failures));
    }
    return pair;
}

void Report(const char* name, const Pair& pair)
{
    const auto operation = Summarise(pair.operation);
    const auto bare = Summarise(pair.bare);
    // The ratio compares medians, so a few slow calls hardly move it: 120 us against 100 us gives
    // 1.200, which just meets the goal.
    std::printf("%-34s operation median %8.1f us p90 %8.1f | bare Call median %8.1f us p90 %8.1f | ratio %.3f (goal <= 1.2)\n",
                name, operation.median, operation.p90, bare.median, bare.p90, operation.median / bare.median);
}

}  // namespace

int main()
{
    AutomationSettings settings;
    settings.debuggerOff = true;
    InitAutomation(settings);
    testing::LocalServer server;
    server.Routes().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!doctype html><textarea id=\"area\"></textarea>", "text/html");
    });
    testing::HeadlessChromium chromium;
    if (!server.Start() || !chromium.Started()) {
        std::fprintf(stderr, "the server or the browser did not start\n");
        return 1;
    }
    DevToolsBrowser browser;
    browser.SetPort(chromium.Port(), kTransportFetch);
    DevToolsPage page;
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
    // The steps depend on each other and || stops at the first failure: a target must exist before
    // a page can be taken from it, and the document must be loaded before its textarea can be
    // focused. The focus matters because Input.insertText types into whatever element has it.
    if (!browser.WaitForPageTarget(30000) || !browser.GetFirstPage(page) || !page.EnsureConnected() ||
        !page.Navigate(origin + "/page.html") || !page.IsLoadComplete() ||
        !page.Evaluate("document.getElementById('area').focus()")) {
        std::fprintf(stderr, "no page to drive\n");
        return 1;
    }
    // The check further down wants exactly kCookies cookies, so one left from before would make
    // every read count as failed.
    ClearCookies(page);
    // The names run from cookie0 to cookie49. They must differ, since a cookie with the same name,
    // domain and path replaces the earlier one.
    for (int i = 0; i < kCookies; ++i)
        SetCookie(page, {.name = "cookie" + std::to_string(i), .value = std::string(40, 'v'), .url = origin + "/"});

    std::printf("%d calls of each, alternating in blocks of %d\n", kCalls, kBlock);
    int failures = 0;
    // Both sides type into the same textarea, which ends with up to 2000 characters. Alternating
    // the blocks lets both meet it at nearly the same lengths.
    const Pair insert = Measure([&] { return InsertText(page, "x"); },
                                [&] {
                                    // Only the outcome code is looked at, so the cost of reading
                                    // the reply's JSON shows up on the operation's side alone.
                                    return Call(page.connectionId, R"({"method":"Input.insertText","params":{"text":"x"}})",
                                                page.connectionKey)
                                               .code == kCallReplied;
                                });
    Report("InsertText of one character", insert);
    failures += insert.failures;
    std::vector<Cookie> cookies;
    // A call succeeds only if it reports all 50 cookies, so a short answer is counted as a failure
    // and not as a fast read. The vector lives outside the lambda and is passed to every call
    // again.
    const Pair read = Measure([&] { return GetCookies(page, cookies) == kCookies; },
                              [&] {
                                  return Call(page.connectionId, R"({"method":"Network.getAllCookies"})", page.connectionKey)
                                             .code == kCallReplied;
                              });
    Report("GetCookies with 50 cookies", read);
    failures += read.failures;
    std::printf("failed calls: %d\n", failures);
    // Comes before Disconnect because clearing the cookies still needs the page's connection.
    ClearCookies(page);
    page.Disconnect();
    return failures == 0 ? 0 : 1;
}
