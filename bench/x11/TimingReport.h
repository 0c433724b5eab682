#pragma once

#include <QList>
#include <algorithm>
#include <cstdio>

namespace vimo::bench {

// The value below which a fraction `p` of the samples lie (0.5 the median, 1 the largest); 0 for no samples.
inline double percentile(QList<double> v, double p) {
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())))];
}

// One line: the count, the median, the `high` percentile and the largest of samples in milliseconds.
inline void report(const char* what, const QList<double>& ms, double high = 0.99) {
    std::printf("%-44s n=%lld  p50 %.3f ms  p%d %.3f ms  max %.3f ms\n", what, qlonglong(ms.size()),
                percentile(ms, 0.5), int(high * 100), percentile(ms, high), percentile(ms, 1.0));
}

} // namespace vimo::bench
