// Times what interception adds to a page's requests: a fetch() loop of small requests to a local
// server, timed inside the page, with every request held and answered unchanged by a handler,
// beside the same loop without interception, in one run.
#include "devtools/cdp/Automation.h"
#include "devtools/interception/Interception.h"
#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tests/devtools/support/LocalServer.h"

#include <cstdio>
#include <string>

using namespace korvex::devtools;

namespace {

// With 500 samples the script takes the sorted entries 250 and 450 as median and p90. The same
// number is built into the script's text and is the failure count of a loop that gave no figures.
constexpr int kRequests = 500;
constexpr int kRounds = 3;

// The loop runs in the page; it answers "<median ms> <p90 ms> <failures>".
const std::string kLoop = "(async()=>{const t=[];let f=0;for(let i=0;i<" + std::to_string(kRequests) +
                          ";i++){const s=performance.now();try{const r=await fetch('/small?'+i);await r.text();"
                          "if(!r.ok)f++;}catch(e){f++;}t.push(performance.now()-s);}t.sort((a,b)=>a-b);"
                          "return t[t.length>>1].toFixed(3)+' '+t[Math.floor(t.length*0.9)].toFixed(3)+' '+f;})()";

// failures starts at the full request count, so a loop that did not run, or whose answer could not
// be parsed, counts as 500 failed requests and not as a perfect round with zero times.
struct LoopFigures {
    double median = 0;
    double p90 = 0;
    int failures = kRequests;
};

LoopFigures RunLoop(DevToolsPage& page)
{
    EvaluationResult result;
    LoopFigures figures;
    // The three conversions must keep the order in which the script joins its numbers. sscanf
    // leaves the fields it does not reach at their defaults.
    if (page.Evaluate(kLoop, {}, &result))
        std::sscanf(result.stringValue.c_str(), "%lf %lf %d", &figures.median, &figures.p90, &figures.failures);
    else
        std::fprintf(stderr, "the loop did not run: %s\n", result.description.c_str());
    return figures;
}

}  // namespace

int main()
{
    AutomationSettings settings;
    settings.debuggerOff = true;
    InitAutomation(settings);
    testing::LocalServer server;
    // Small answers must not wait for the peer's delayed acknowledgement.
    server.Routes().set_tcp_nodelay(true);
    server.Routes().Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!doctype html><title>bench</title>", "text/html");
    });
    server.Routes().Get("/small", [](const httplib::Request&, httplib::Response& response) {
        // Together with the changing query string this makes every fetch go to the server. An
        // answer from the browser's cache would take the network out of the figures.
        response.set_header("Cache-Control", "no-store");
        response.set_content("ok", "text/plain");
    });
    testing::HeadlessChromium chromium;
    if (!server.Start() || !chromium.Started()) {
        std::fprintf(stderr, "the server or the browser did not start\n");
        return 1;
    }
    DevToolsBrowser browser;
    browser.SetPort(chromium.Port(), kTransportFetch);
    DevToolsPage page;
    if (!browser.WaitForPageTarget(30000) || !browser.GetFirstPage(page) || !page.EnsureConnected() ||
        !page.Navigate("http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html") || !page.IsLoadComplete()) {
        std::fprintf(stderr, "no page to drive\n");
        return 1;
    }
    // Installed once for all rounds. The patterns set in the loop decide whether requests are
    // held, so the handler can stay in place during the plain runs.
    SetInterceptionHandler(
        page, [](std::string& answer, const std::string&, bool, const std::string&, const std::string& info) {
            // Handing info back as the answer lets the request continue unchanged, so the figures
            // hold the cost of the round trip and not of any editing.
            answer = info;
        },
        "bench");

    std::printf("%d sequential fetch() of a small resource, timed in the page (ms)\n", kRequests);
    int failures = 0;
    for (int round = 1; round <= kRounds; ++round) {
        // Removes the pattern added in the round before, without which every plain run after the
        // first would be intercepted too.
        ClearInterceptionPatterns(page);
        const LoopFigures plain = RunLoop(page);
        // Matches /small?0, /small?1 and so on. The page itself is already loaded and is not
        // requested again.
        AddInterceptionPattern(page, "*small*", "", true);
        const LoopFigures held = RunLoop(page);
        // Each round adds two loops, so three rounds cover 3000 requests.
        failures += plain.failures + held.failures;
        // The added time is the difference of two medians from neighbouring runs: 0.900 plain and
        // 2.100 held give 1.200. It can be slightly negative when noise outweighs the cost.
        std::printf("round %d: plain median %.3f p90 %.3f | intercepted median %.3f p90 %.3f | added median %.3f "
                    "(goal < 2)\n",
                    round, plain.median, plain.p90, held.median, held.p90, held.median - plain.median);
    }
    std::printf("failed requests: %d\n", failures);
    page.Disconnect();
    return failures == 0 ? 0 : 1;
}
