#include "Engine/Cleanup/RegexBudget.h"
#include "FakeMonotonicTime.h"

#include <gtest/gtest.h>
#include <memory>
#include <unicode/regex.h>

namespace vimo {
namespace {

std::unique_ptr<icu::RegexPattern> compile(const char16_t* source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(icu::UnicodeString(source), 0, pe, status));
    EXPECT_TRUE(U_SUCCESS(status));
    return p;
}

TEST(RegexBudget, ReturnsAllMatchesWithTheirGroupsInTextOrder) {
    const RegexBudget budget(test::FakeMonotonicTime::still(), 0.1);
    const auto p = compile(uR"((\w)(\d)?)");
    const auto found = budget.matches(*p, QStringLiteral("a1 b"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2);
    EXPECT_EQ((*found)[0].range(), (TextRange{0, 2}));
    EXPECT_EQ((*found)[0].group(2), (TextRange{1, 2}));
    EXPECT_EQ((*found)[1].range(), (TextRange{3, 4}));
    EXPECT_FALSE((*found)[1].hasGroup(2)); // took no part in the match
}

TEST(RegexBudget, CatastrophicBacktrackingStopsInsideOneMatchAttempt) {
    // Time jumps 0.06 s per read: the second call-back finds the budget spent. Without the match call-back this
    // search would run for longer than the universe has existed.
    const auto time = test::FakeMonotonicTime::jumping(0.06);
    const RegexBudget budget(time, 0.1);
    const auto p = compile(u"(a+)+$");
    const QString text = QString(40, u'a') + u'b';
    EXPECT_FALSE(budget.matches(*p, text).has_value());
    EXPECT_EQ(time->reads(), 3); // the start, one call-back within the budget, one past it
}

TEST(RegexBudget, ALongSearchWithoutMatchesStopsBetweenAttempts) {
    // Each attempt fails at once, so the engine never runs long inside one attempt; only the find-progress
    // call-back sees the time pass. Its "stop" makes find() look like "no more matches", which must not read as
    // an empty result.
    const auto time = test::FakeMonotonicTime::jumping(0.01);
    const RegexBudget budget(time, 0.1);
    const auto p = compile(uR"(x(?=y))");
    const QString text(200000, u'x');
    EXPECT_FALSE(budget.matches(*p, text).has_value());
    EXPECT_LT(time->reads(), 20);
}

TEST(RegexBudget, RunsToTheEndWhileTimeStandsStill) {
    const RegexBudget budget(test::FakeMonotonicTime::still(), 0.1);
    const auto p = compile(uR"(x(?=y))");
    const QString text = QString(200000, u'x') + u'y';
    const auto found = budget.matches(*p, text);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->first().range(), (TextRange{199999, 200000}));
}

TEST(RegexBudget, ExhaustedBacktrackingMemoryCountsAsTimedOut) {
    const RegexBudget budget(test::FakeMonotonicTime::still(), 0.1);
    const auto p = compile(u"(?:a|b)*c");
    const QString text(4 * 1024 * 1024, u'a');
    EXPECT_FALSE(budget.matches(*p, text).has_value());
}

TEST(RegexBudget, RealClockBoundsACatastrophicPattern) {
    // The production time source: the search gives up instead of hanging. No timing is asserted.
    const RegexBudget budget(std::make_shared<SystemMonotonicTime>(), 0.1);
    const auto p = compile(u"(a+)+$");
    EXPECT_FALSE(budget.matches(*p, QString(64, u'a') + u'b').has_value());
}

} // namespace
} // namespace vimo
