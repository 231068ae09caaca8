#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace korvex::bench {

struct Figures {
    double median = 0;
    double p90 = 0;
};

// Median and 90th percentile of the samples (nearest rank below).
inline Figures Summarise(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    auto at = [&](double share) { return samples[static_cast<std::size_t>(share * (samples.size() - 1))]; };
    return Figures{at(0.5), at(0.9)};
}

// Microseconds one run of `operation` takes; a run that reports failure is counted in `failures`.
inline double TimeOne(const std::function<bool()>& operation, int& failures)
{
    const auto start = std::chrono::steady_clock::now();
    if (!operation())
        ++failures;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace korvex::bench
