// Times the page layer against a headless Chromium: Evaluate next to a bare Call of the same
// command (what building the command and reading the reply cost), the frame list, and one
// "/json/list" request through either transport.
#include "bench/support/Timing.h"
#include "devtools/cdp/Automation.h"
#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/support/HeadlessChromium.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace korvex::devtools;

namespace {

// Runs before each measurement and in addition to its count, so 2000 measured calls mean 2200
// executed ones.
constexpr int kWarmUp = 200;
constexpr int kCalls = 2000;
constexpr int kFrameLists = 500;
constexpr int kListRequests = 300;

// Joins the summary of the samples with the number of failed calls, which the summary itself does
// not carry.
struct Figures {
    korvex::bench::Figures times;
    int failures = 0;
};

Figures Measure(int count, const std::function<bool()>& operation)
{
    // Failures during the warm-up land here and are dropped, so the printed count covers only the
    // measured calls.
    int ignored = 0;
    for (int i = 0; i < kWarmUp; ++i)
        korvex::bench::TimeOne(operation, ignored);
    Figures figures;
    std::vector<double> microseconds;
    // Every call leaves a sample, whether it succeeded or not. Times printed beside a failure
    // count above zero therefore include the failed calls.
    for (int i = 0; i < count; ++i)
        microseconds.push_back(korvex::bench::TimeOne(operation, figures.failures));
    figures.times = korvex::bench::Summarise(std::move(microseconds));
    return figures;
}

void Print(const char* name, const Figures& figures)
{
    std::printf("%-42s median %8.1f us   p90 %8.1f us   failures %d\n", name, figures.times.median, figures.times.p90,
                figures.failures);
}

}  // namespace

int main()
{
    AutomationSettings settings;
    settings.debuggerOff = true;
    InitAutomation(settings);
    testing::HeadlessChromium chromium;
    if (!chromium.Started()) {
        std::fprintf(stderr, "the browser did not start\n");
        return 1;
    }
    DevToolsBrowser browser;
    browser.SetPort(chromium.Port(), kTransportFetch);
    DevToolsPage page;
    if (!browser.WaitForPageTarget(30000) || !browser.GetFirstPage(page) || !page.EnsureConnected()) {
        std::fprintf(stderr, "no page to drive\n");
        return 1;
    }

    // Reads the value back, so a call counts as good only if the page really answered 2. This also
    // keeps the reading of the result inside the measured time.
    const Figures evaluate = Measure(kCalls, [&] {
        EvaluationResult result;
        return page.Evaluate("1+1", {}, &result) && result.intValue == 2;
    });
    const Figures bare = Measure(kCalls, [&] {
        // The adjacent literals join into one command. It has to stay equal to what Evaluate sends
        // for "1+1", or the ratio would compare two different commands. The reply is not read,
        // which leaves that cost on Evaluate's side.
        return Call(page.connectionId,
                    R"({"method":"Runtime.evaluate","params":{"expression":"1+1","objectGroup":"",)"
                    R"("includeCommandLineAPI":true,"silent":false,"returnByValue":false,"generatePreview":true,)"
                    R"("userGesture":true,"awaitPromise":true}})",
                    page.connectionKey)
                   .code == kCallReplied;
    });
    // The page has a single frame, so any other number counts as a failure.
    const Figures frames = Measure(kFrameLists, [&] {
        FrameList list;
        return page.GetFrameList(list) == 1;
    });
    // A copy, so that both transports ask for the same address.
    const std::string listUrl = page.listUrl;
    // An empty body is taken as failure. This and the next measurement differ only in the
    // transport.
    const Figures fetch = Measure(kListRequests, [&] { return !DevToolsHttpGet(listUrl, kTransportFetch).empty(); });
    const Figures plain =
        Measure(kListRequests, [&] { return !DevToolsHttpGet(listUrl, kTransportPlainHttp).empty(); });

    std::printf("page layer against %s\n", browser.GetVersionInfo().browser.c_str());
    Print("Evaluate(\"1+1\") with its result", evaluate);
    Print("bare Call of the same command", bare);
    // Medians of 110 us and 100 us print 1.10, meaning that building the command and reading the
    // reply add a tenth.
    std::printf("%-42s %.2f\n", "ratio Evaluate / bare Call (median)", evaluate.times.median / bare.times.median);
    Print("GetFrameList (one frame, with contexts)", frames);
    Print("/json/list over transport 0 (libcurl)", fetch);
    Print("/json/list over transport 1 (plain HTTP)", plain);
    page.Disconnect();
    // Failures are only printed. The exit code is 1 just when the browser or the page could not be
    // had.
    return 0;
}
