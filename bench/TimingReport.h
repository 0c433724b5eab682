#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdio>
#include <ranges>

namespace vimo::bench {

// Timing samples: a QList<double>, std::vector<double> or any other contiguous run of doubles.
template <typename Samples>
concept TimingSamples = std::ranges::contiguous_range<Samples> && std::ranges::sized_range<Samples> &&
                        std::same_as < std::ranges::range_value_t<Samples>,
double > ;

// The nearest-rank percentile: the smallest sample with at least a fraction `p` of the samples at or below it, so
// p=1 is the largest, p=0.5 the lower median and p=0 the smallest; 0 for no samples. The samples are taken by value
// and sorted here.
template <TimingSamples Samples> double percentile(Samples samples, double p) {
    const std::ptrdiff_t n = std::ranges::ssize(samples);
    if (n == 0)
        return 0;
    std::ranges::sort(samples);
    // The smallest count k with k/n >= p. Settled by division rather than by ceil(p·n) alone, which rounding can
    // push one rank too high (0.07·100 is a little over 7).
    std::ptrdiff_t k = std::clamp<std::ptrdiff_t>(std::ptrdiff_t(std::ceil(p * double(n))), 1, n);
    while (k > 1 && double(k - 1) / double(n) >= p)
        --k;
    while (k < n && double(k) / double(n) < p)
        ++k;
    return *(std::ranges::begin(samples) + (k - 1));
}

// One line: the count, the median, the `high` percentile and the largest of samples in milliseconds.
template <TimingSamples Samples> void report(const char* what, const Samples& ms, double high = 0.99) {
    std::printf("%-44s n=%lld  p50 %.3f ms  p%d %.3f ms  max %.3f ms\n", what, (long long)std::ranges::ssize(ms),
                percentile(ms, 0.5), int(std::lround(high * 100)), percentile(ms, high), percentile(ms, 1.0));
}

} // namespace vimo::bench
