// Times Call against a headless Chromium: sequential calls on one connection next to the same calls
// through a bare blocking WebSocket client (the floor), and the throughput of threads calling at
// once on one connection.
#include "bench/cdp/FloorClient.h"
#include "bench/support/Timing.h"
#include "devtools/cdp/Automation.h"
#include "devtools/cdp/CdpConnection.h"
#include "tests/devtools/support/HeadlessChromium.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace korvex::devtools;
using Clock = std::chrono::steady_clock;
using korvex::bench::Figures;
using korvex::bench::Summarise;
using korvex::bench::TimeOne;

namespace {

// The expression costs the page next to nothing, so the timings show mostly the round trip.
constexpr char kCommand[] = R"({"method":"Runtime.evaluate","params":{"expression":"1+1"}})";
constexpr int kWarmUpCalls = 300;
constexpr int kSequentialCalls = 2000;
// Divides kSequentialCalls evenly, 2000 / 250 = 8 rounds. The loop below runs whole blocks only,
// so a block of 300 would make 2100 calls for each client while the printout still said 2000.
constexpr int kBlock = 250;
constexpr int kThreads = 8;
constexpr int kCallsPerThread = 1000;

}  // namespace

// Arguments: agent worker threads and pool threads (default: the program's own settings, 4 and 16).
int main(int argc, char** argv)
{
    korvex::devtools::testing::HeadlessChromium chromium;
    if (!chromium.Started()) {
        std::fprintf(stderr, "Chromium did not start\n");
        return 1;
    }
    const std::string path = chromium.FindPagePath("about:blank");
    AutomationSettings settings;
    // An argument left out is passed on as 0, which the printout below reports as the default.
    settings.agentWorkers = argc > 1 ? std::atoi(argv[1]) : 0;
    settings.poolThreads = argc > 2 ? std::atoi(argv[2]) : 0;
    InitAutomation(settings);
    const std::string url = "ws://127.0.0.1:" + std::to_string(chromium.Port()) + path;
    // Both clients connect to the same page of the same browser, so what differs between them is
    // the client.
    const ConnectionId connection = OpenConnection("127.0.0.1", chromium.Port(), path, url);
    FloorClient floor("127.0.0.1", chromium.Port(), path);
    if (connection == 0 || !floor.Connected()) {
        std::fprintf(stderr, "could not open the page's connections\n");
        return 1;
    }

    // Shared by the warm-up and the sequential blocks, which run on this thread alone; a failed
    // warm-up call therefore also counts in the exit code.
    int failures = 0;
    // Success means that a reply came back; neither lambda looks at the value in it.
    auto ours = [&] { return Call(connection, kCommand, connection).code == kCallReplied; };
    auto bare = [&] { return !floor.Call(kCommand).empty(); };
    // The measured times are dropped here, so the cost of the first calls stays out of the
    // medians.
    for (int i = 0; i < kWarmUpCalls; ++i) {
        TimeOne(ours, failures);
        TimeOne(bare, failures);
    }

    // Alternating blocks, so that both clients see the same state of a shared machine.
    std::vector<double> oursTimes;
    std::vector<double> floorTimes;
    for (int done = 0; done < kSequentialCalls; done += kBlock) {
        for (int i = 0; i < kBlock; ++i)
            floorTimes.push_back(TimeOne(bare, failures));
        for (int i = 0; i < kBlock; ++i)
            oursTimes.push_back(TimeOne(ours, failures));
    }
    const Figures call = Summarise(oursTimes);
    const Figures bareFigures = Summarise(floorTimes);

    // Atomic because all eight threads may add to it at once, unlike `failures`.
    std::atomic<int> concurrentFailures{0};
    // The clock runs from before the first thread starts until the last is joined, so starting the
    // threads is part of the measured time.
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // Each thread waits for its reply before it calls again, so at most kThreads of these
            // calls are under way at a time.
            for (int i = 0; i < kCallsPerThread; ++i)
                if (Call(connection, kCommand, connection).code != kCallReplied)
                    ++concurrentFailures;
        });
    for (auto& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("agent workers %s, pool threads %s\n", argc > 1 ? argv[1] : "4 (default)",
                argc > 2 ? argv[2] : "16 (default)");
    std::printf("Runtime.evaluate \"1+1\", %d sequential calls each, after %d warm-up calls\n", kSequentialCalls,
                kWarmUpCalls);
    std::printf("  Call:                  median %7.1f us   p90 %7.1f us\n", call.median, call.p90);
    std::printf("  blocking floor client: median %7.1f us   p90 %7.1f us\n", bareFigures.median, bareFigures.p90);
    std::printf("  median ratio Call / floor: %.3f (goal <= 1.15)\n", call.median / bareFigures.median);
    // Counts every call made, failed ones included: 8 * 1000 calls in 2 seconds would give 4000
    // calls/s.
    const double concurrentRate = kThreads * kCallsPerThread / seconds;
    std::printf("%d threads x %d calls on one connection: %.0f calls/s\n", kThreads, kCallsPerThread, concurrentRate);
    // The same number of commands written without waiting for replies in between. It is printed
    // for reference only and enters no ratio.
    const auto pipelineStart = Clock::now();
    const bool pipelined = floor.Pipeline(kCommand, kThreads * kCallsPerThread);
    const double pipelineSeconds = std::chrono::duration<double>(Clock::now() - pipelineStart).count();
    if (pipelined)
        std::printf("  for reference, %d commands written back to back by the floor client: %.0f replies/s\n",
                    kThreads * kCallsPerThread, kThreads * kCallsPerThread / pipelineSeconds);
    const auto windowStart = Clock::now();
    // Holding kThreads commands in flight matches the load of the threads above, which makes this
    // the rate to compare theirs with. 4000 calls/s against 5000 replies/s would give 0.80.
    if (floor.KeepInFlight(kCommand, kThreads * kCallsPerThread, kThreads)) {
        const double windowSeconds = std::chrono::duration<double>(Clock::now() - windowStart).count();
        const double floorRate = kThreads * kCallsPerThread / windowSeconds;
        std::printf("  the floor client keeping %d commands in flight: %.0f replies/s\n", kThreads, floorRate);
        std::printf("  ratio %d threads / floor with %d in flight: %.2f (goal >= 0.8)\n", kThreads, kThreads,
                    concurrentRate / floorRate);
    }
    std::printf("failed calls: %d sequential, %d concurrent\n", failures, concurrentFailures.load());
    CloseConnection(path);
    // Only failed calls decide the exit code. A missed goal shows in the printed ratios alone, and
    // a bulk run the floor client could not finish just leaves its lines out.
    return failures + concurrentFailures.load() == 0 ? 0 : 1;
}
