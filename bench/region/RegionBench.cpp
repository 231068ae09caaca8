// One commenter-region lookup as the comment collection makes it (Navigate, IsLoadComplete until
// loaded, GetElementHtml of the region selector) on profile pages of the local sample data service,
// in a headless Chromium started for the run. The readiness test pauses 1000 ms before each of its
// checks; what matters is the time beyond those fixed pauses.
//
//   bench_region [lookups]      (default 30)

#include "devtools/cdp/Automation.h"
#include "devtools/elements/ElementTexts.h"
#include "devtools/page/DevToolsBrowser.h"
#include "tests/devtools/page/support/HeadlessBrowser.h"
#include "tools/sampleservice/ProfilePage.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvex::devtools::DevToolsPage;

constexpr double kPauseMs = 1000.0;
constexpr auto kLoadLimit = std::chrono::seconds(60);

struct Lookup {
    double totalMs = 0.0;
    double navigateMs = 0.0;
    double loadMs = 0.0;  // IsLoadComplete calls, pauses included
    int pauses = 0;
    double htmlMs = 0.0;
    bool correct = false;

    double BeyondPausesMs() const { return totalMs - pauses * kPauseMs; }
};

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Lookup LookUpRegion(DevToolsPage& page, const std::string& profileBase, const std::string& secUid)
{
    Lookup lookup;
    const auto start = Clock::now();
    page.Navigate(profileBase + "/user/" + secUid);
    lookup.navigateMs = MsSince(start);

    const auto loadStart = Clock::now();
    while (Clock::now() - loadStart < kLoadLimit) {
        const auto call = Clock::now();
        const bool loaded = page.IsLoadComplete();
        // Every check inside the call follows one pause, and a check takes far less than a pause.
        lookup.pauses += static_cast<int>(MsSince(call) / kPauseMs);
        if (loaded)
            break;
    }
    lookup.loadMs = MsSince(loadStart);

    const auto htmlStart = Clock::now();
    const std::string region = korvex::devtools::GetElementHtml(page, korvex::sampleservice::kRegionSelector, 0);
    lookup.htmlMs = MsSince(htmlStart);
    lookup.totalMs = MsSince(start);
    lookup.correct = region == korvex::sampleservice::RegionFor(secUid);
    return lookup;
}

template <typename Field>
double Median(std::vector<Lookup> lookups, Field field)
{
    std::vector<double> values;
    for (const Lookup& lookup : lookups)
        values.push_back(field(lookup));
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    korvex::devtools::AutomationSettings settings;
    settings.debuggerOff = true;
    korvex::devtools::InitAutomation(settings);

    korvex::sampleservice::SampleDataService service;
    if (!service.Start()) {
        std::fprintf(stderr, "the sample data service did not start\n");
        return 1;
    }
    korvex::devtools::testing::HeadlessBrowser chromium;
    if (!chromium.Started()) {
        std::fprintf(stderr, "the browser did not start\n");
        return 1;
    }
    korvex::devtools::DevToolsBrowser browser;
    browser.SetPort(chromium.Port(), korvex::devtools::kTransportFetch);
    DevToolsPage page;
    if (!browser.WaitForPageTarget(30000) || !browser.GetFirstPage(page)) {
        std::fprintf(stderr, "no page target\n");
        return 1;
    }

    // The first lookup also opens the connection; it is shown apart.
    const Lookup first = LookUpRegion(page, service.BaseAddress(), "MS4wLjABAAAAbenchwarm");
    std::vector<Lookup> lookups;
    int wrong = first.correct ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        lookups.push_back(LookUpRegion(page, service.BaseAddress(), "MS4wLjABAAAAbench" + std::to_string(i)));
        wrong += lookups.back().correct ? 0 : 1;
    }

    double maxBeyond = 0.0;
    for (const Lookup& lookup : lookups)
        maxBeyond = std::max(maxBeyond, lookup.BeyondPausesMs());
    std::printf("first lookup, which connects:  %8.1f ms (%.1f ms beyond pauses: Navigate %.1f ms, "
                "IsLoadComplete %.1f ms with %d pauses, GetElementHtml %.1f ms)\n",
                first.totalMs, first.BeyondPausesMs(), first.navigateMs, first.loadMs, first.pauses, first.htmlMs);
    std::printf("region lookups after it:       %8d\n", count);
    std::printf("median lookup:                 %8.1f ms\n",
                Median(lookups, [](const Lookup& l) { return l.totalMs; }));
    std::printf("median fixed pauses:           %8.1f ms\n",
                Median(lookups, [](const Lookup& l) { return l.pauses * kPauseMs; }));
    std::printf("median beyond the pauses:      %8.1f ms  (goal < 150 ms; largest %.1f ms)\n",
                Median(lookups, [](const Lookup& l) { return l.BeyondPausesMs(); }), maxBeyond);
    std::printf("  Navigate:                    %8.1f ms\n",
                Median(lookups, [](const Lookup& l) { return l.navigateMs; }));
    std::printf("  IsLoadComplete beyond pauses:%8.1f ms\n",
                Median(lookups, [](const Lookup& l) { return l.loadMs - l.pauses * kPauseMs; }));
    std::printf("  GetElementHtml:              %8.1f ms\n", Median(lookups, [](const Lookup& l) { return l.htmlMs; }));
    std::printf("wrong or empty regions:        %d\n", wrong);
    return wrong == 0 ? 0 : 1;
}
