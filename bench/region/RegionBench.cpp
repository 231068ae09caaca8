// One commenter-region lookup as the comment collection makes it (BrowserRegions::LookUp: the
// program's own tab, the navigation, the page wait, the check that the document is the one asked
// for and its status, the region element) on profile pages of the local sample data service, in a
// headless Chromium started for the run. The readiness test pauses 1000 ms before each of its
// checks and the page wait 100 ms between them; what matters is the time beyond those fixed pauses.
//
//   bench_region [lookups]      (default 30)

#include "app/engine/BrowserRegions.h"
#include "devtools/cdp/Automation.h"
#include "devtools/elements/ElementTexts.h"
#include "devtools/session/PageSession.h"
#include "platform/core/Pause.h"
#include "tests/devtools/support/HeadlessChromium.h"
#include "tools/sampleservice/ProfilePage.h"
#include "tools/sampleservice/SampleData.h"
#include "tools/sampleservice/SampleDataService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvex::devtools::PageSession;

struct Lookup {
    double totalMs = 0.0;
    double pausedMs = 0.0;
    bool correct = false;

    double BeyondPausesMs() const { return totalMs - pausedMs; }
};

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Lookup LookUpRegion(korvex::engine::BrowserRegions& regions, const std::string& secUid)
{
    Lookup lookup;
    const auto pausedBefore = korvex::platform::PausedOnThisThreadMs();
    const auto start = Clock::now();
    const korvex::engine::RegionAnswer answer = regions.LookUp(secUid);
    lookup.totalMs = MsSince(start);
    lookup.pausedMs = static_cast<double>(korvex::platform::PausedOnThisThreadMs() - pausedBefore);
    lookup.correct = !answer.Failed() && answer.region == korvex::sampleservice::RegionFor(secUid);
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
    korvex::devtools::testing::HeadlessChromium chromium;
    if (!chromium.Started()) {
        std::fprintf(stderr, "the browser did not start\n");
        return 1;
    }
    PageSession session;
    {
        std::optional<PageSession::Lease> lease = session.Acquire();
        lease->Browser().SetPort(chromium.Port(), korvex::devtools::kTransportFetch);
        if (!korvex::devtools::WaitForPage(*lease, 30'000)) {
            std::fprintf(stderr, "no page target\n");
            return 1;
        }
    }
    std::atomic<bool> gone{false};
    korvex::engine::BrowserRegions regions(session, service.BaseAddress(), korvex::sampleservice::kRegionSelector, gone);

    // The first lookup also opens the connection; it is shown apart.
    const Lookup first = LookUpRegion(regions, "MS4wLjABAAAAbenchwarm");
    std::vector<Lookup> lookups;
    int wrong = first.correct ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        lookups.push_back(LookUpRegion(regions, "MS4wLjABAAAAbench" + std::to_string(i)));
        wrong += lookups.back().correct ? 0 : 1;
    }

    double maxBeyond = 0.0;
    for (const Lookup& lookup : lookups)
        maxBeyond = std::max(maxBeyond, lookup.BeyondPausesMs());
    std::printf("first lookup, which connects:  %8.1f ms (%.1f ms beyond pauses)\n", first.totalMs,
                first.BeyondPausesMs());
    std::printf("region lookups after it:       %8d\n", count);
    std::printf("median lookup:                 %8.1f ms\n",
                Median(lookups, [](const Lookup& l) { return l.totalMs; }));
    std::printf("median fixed pauses:           %8.1f ms\n",
                Median(lookups, [](const Lookup& l) { return l.pausedMs; }));
    std::printf("median beyond the pauses:      %8.1f ms  (goal < 150 ms; largest %.1f ms)\n",
                Median(lookups, [](const Lookup& l) { return l.BeyondPausesMs(); }), maxBeyond);
    std::printf("wrong, empty or failed regions: %d\n", wrong);
    return wrong == 0 ? 0 : 1;
}
