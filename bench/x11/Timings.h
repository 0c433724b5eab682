#pragma once

#include <QList>
#include <algorithm>
#include <cstdio>

namespace vimo::bench {

// The value below which the share `p` of the timings lie (nearest rank); 0 without timings.
inline double percentile(QList<double> ms, double p) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min<qsizetype>(ms.size() - 1, qsizetype(p * double(ms.size() - 1) + 0.5))];
}

// One line of timings: how many, the median, the `tail` percentile (0.95: p95) and the slowest.
inline void report(const char* what, const QList<double>& ms, double tail) {
    std::printf("%-58s n=%lld  p50 %6.2f ms  p%d %6.2f ms  max %6.2f ms\n", what, qlonglong(ms.size()),
                percentile(ms, 0.5), int(tail * 100 + 0.5), percentile(ms, tail), percentile(ms, 1.0));
}

} // namespace vimo::bench
