/*
 * Checks the slider's arithmetic without a widget: snapping, mapping between track pixels and
 * values, and turning text into values and back. Most checks share one 50 to 2048 range with step
 * 25, while other ranges are built on the spot for signs, decimals and degenerate bounds. Input
 * that yields no value comes back as an empty optional, so a result of 0 stays distinct from no
 * result.
 */
#include "BelorDesign/Components/BelorSliderLogic.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vimo;

namespace {
BelorSliderLogic storage() {
    return {50, 2048, 25, QStringLiteral("MB"), 0};
}
// The thumb is 16 wide, so its left edge travels 216 - 16 = 200 and its centre runs from 8 to 208.
constexpr double W = 216; // thumb travel 200
} // namespace

TEST(BelorSliderLogic, SnappingCountsFromZeroAndClamps) {
    const auto s = storage();
    struct Case {
        double in, out;
    };
    // The clamp comes after the rounding: 2040 / 25 = 81.6 rounds to 82, giving 2050, which is cut
    // to 2048. 2036 / 25 = 81.44 stays at 81, giving 2025. The upper bound can thus be reached
    // although it is no multiple of 25.
    const Case cases[] = {{310, 300}, {3000, 2048}, {2040, 2048}, {2036, 2025}, {-10, 50}, {62.5, 75}, {60, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(s.snapped(c.in), c.out) << c.in;
    // Halves go away from zero on negative ranges too.
    BelorSliderLogic neg{-100, 100, 10, {}, 0};
    EXPECT_EQ(neg.snapped(-15), -20);
    EXPECT_EQ(neg.snapped(15), 20);
}

TEST(BelorSliderLogic, DragOverTheThumbsTravel) {
    const auto s = storage();
    EXPECT_EQ(s.valueForDrag(W + 40, W), 2048);
    EXPECT_EQ(s.valueForDrag(W - 8, W), 2048);
    EXPECT_EQ(s.valueForDrag(-30, W), 50);
    EXPECT_EQ(s.valueForDrag(8, W), 50);
    // Pressing the thumb where it is drawn gives back the value it shows, whatever the grab point on it.
    for (double v : {50.0, 300.0, 1025.0, 2048.0}) {
        const double centre = s.thumbOffset(v, W) + 8;
        // The grab offset is taken off the pointer position before mapping. For 300 the thumb sits
        // at 250 / 1998 * 200, about 25.03, and snapping absorbs the rounding error of the way
        // back.
        for (double grab : {-6.0, 0.0, 5.0})
            EXPECT_EQ(s.valueForDrag(centre + grab, W, grab), v) << v << " " << grab;
    }
}

TEST(BelorSliderLogic, Geometry) {
    const auto s = storage();
    EXPECT_EQ(s.fillWidth(50, W), 5); // never narrower than 5
    EXPECT_EQ(s.fillWidth(2048, W), W);
    EXPECT_EQ(s.thumbOffset(2048, W), W - 16);
    EXPECT_GT(s.fraction(4096), 1.0); // not clamped for drawing
}

TEST(BelorSliderLogic, DegenerateInputsStayDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    BelorSliderLogic equal{10, 10, 5, {}, 0};
    EXPECT_EQ(equal.fraction(10), 0);
    EXPECT_EQ(equal.fillWidth(10, W), 5);
    EXPECT_EQ(equal.thumbOffset(10, W), 0);
    // With equal bounds a drag has no range to map onto, so there is no value to report.
    EXPECT_FALSE(equal.valueForDrag(100, W));
    EXPECT_EQ(equal.snapped(12), 10);
    BelorSliderLogic zeroStep{0, 100, 0, {}, 0};
    EXPECT_EQ(zeroStep.snapped(33.3), 33.3);
    EXPECT_EQ(zeroStep.valueForDrag(W - 8, W), 100);
    const auto s = storage();
    EXPECT_FALSE(s.snapped(nan));
    EXPECT_FALSE(s.snapped(inf));
    EXPECT_EQ(s.fraction(nan), 0);
    EXPECT_EQ(s.fraction(inf), 1);
    EXPECT_EQ(s.formattedValue(nan), "50 MB");
    EXPECT_EQ(s.formattedValue(inf), "2048 MB");
    EXPECT_FALSE(s.valueForDrag(nan, W));
    EXPECT_EQ(s.valueForDrag(100, 10), 50); // a track narrower than the thumb
    BelorSliderLogic wide{-1e300, 1e300, 1, {}, 0};
    EXPECT_EQ(wide.formattedValue(1e300).size(), 301); // no integer overflow
    EXPECT_FALSE(s.commit("inf MB"));
}

TEST(BelorSliderLogic, NumberText) {
    EXPECT_EQ(storage().formattedValue(512), "512 MB");
    EXPECT_EQ(storage().formattedValue(512.9), "512 MB");
    BelorSliderLogic frac{0, 1, 0.01, {}, 2};
    EXPECT_EQ(frac.formattedValue(0.5), "0.50");
    BelorSliderLogic neg{-10, 10, 1, {}, 0};
    EXPECT_EQ(neg.formattedValue(-3.7), "-3");
    // Decimals are cut toward zero, and a result of zero drops its minus sign.
    EXPECT_EQ(neg.formattedValue(-0.2), "0");
}

TEST(BelorSliderLogic, NumericPartAndCommit) {
    const auto s = storage();
    EXPECT_EQ(s.numericPart(" 512 MB "), "512");
    EXPECT_EQ(s.numericPart("5x1y2"), "512");
    EXPECT_EQ(s.commit("300 MB"), 300);
    EXPECT_EQ(s.commit("310"), 300);
    EXPECT_EQ(s.commit("3000"), 2048);
    EXPECT_FALSE(s.commit(""));
    EXPECT_FALSE(s.commit(" MB"));
    EXPECT_FALSE(s.commit("1.2.3"));
}

TEST(BelorSliderLogic, TypingFilter) {
    const auto s = storage();
    using F = BelorSliderLogic::Filtered;
    EXPECT_FALSE(s.filterTyping("512 MB", 3));
    EXPECT_EQ(s.filterTyping("512x MB", 4), (F{"512 MB", 3}));
    EXPECT_EQ(s.filterTyping("x MB", 1), (F{" MB", 0}));
    EXPECT_EQ(s.filterTyping("512 M", 5), (F{"512 MB", 3})); // the unit comes back
    EXPECT_EQ(s.filterTyping("-1.5 MB", 4), std::nullopt);
    BelorSliderLogic bare{0, 10, 1, {}, 0};
    // The cursor goes to the end of the number, here 2, and not to 1 where the letter was removed.
    EXPECT_EQ(bare.filterTyping("1a2", 2), (F{"12", 2}));
}
