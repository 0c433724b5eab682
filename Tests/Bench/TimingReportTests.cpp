#include "TimingReport.h"

#include <QList>
#include <gtest/gtest.h>
#include <vector>

using vimo::bench::percentile;

namespace {

struct Case {
    std::vector<double> samples;
    double p;
    double expected;
};

} // namespace

// Nearest rank: the smallest sample with at least p of the samples at or below it, whatever order they come in.
TEST(TimingReport, PercentileIsTheNearestRank) {
    std::vector<double> hundred; // 100 down to 1
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i);
    const std::vector<double> twenty = {7,  19, 2,  11, 20, 1,  14, 5,  16, 9,
                                        12, 3,  18, 6,  10, 15, 8,  17, 4,  13}; // 1 to 20, shuffled
    const std::vector<Case> cases = {
        {{}, 0.5, 0},
        {{}, 1.0, 0},
        {{7}, 0.0, 7},
        {{7}, 0.5, 7},
        {{7}, 0.95, 7},
        {{7}, 1.0, 7},
        {{2, 1}, 0.0, 1},
        {{2, 1}, 0.5, 1}, // the lower median
        {{2, 1}, 0.95, 2},
        {{2, 1}, 1.0, 2},
        {{5, 3, 1, 4, 2}, 0.0, 1},
        {{5, 3, 1, 4, 2}, 0.2, 1},
        {{5, 3, 1, 4, 2}, 0.21, 2},
        {{5, 3, 1, 4, 2}, 0.5, 3},
        {{5, 3, 1, 4, 2}, 0.95, 5},
        {{5, 3, 1, 4, 2}, 1.0, 5},
        {{4, 1, 3, 3}, 0.5, 3}, // equal samples
        {{4, 1, 3, 3}, 0.75, 3},
        {twenty, 0.0, 1},
        {twenty, 0.5, 10},
        {twenty, 0.95, 19}, // p·n falls on a whole rank: that sample, not the next
        {twenty, 0.951, 20},
        {twenty, 1.0, 20},
        {hundred, 0.07, 7}, // 0.07·100 comes out a little over 7
        {hundred, 0.5, 50},
        {hundred, 0.95, 95},
        {hundred, 0.99, 99},
        {hundred, 1.0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.samples.size() << " samples, p=" << c.p);
        EXPECT_EQ(percentile(c.samples, c.p), c.expected);
        const QList<double> list(c.samples.begin(), c.samples.end());
        EXPECT_EQ(percentile(list, c.p), c.expected);
    }
}
