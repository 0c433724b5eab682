/*
 * Pins the design tokens to their exact values and checks how light or dark is chosen. Colours are
 * resolved either for an explicitly given appearance or through the shared appearance object,
 * which combines an override, the desktop's scheme and the palette. That object lives for the
 * whole process, so tests that change it must put it back before they end. The remaining tests
 * cover the contrast flag that objects inherit from their parents, and the shadow and tone tables.
 */
#include "BelorDesign/Components/BelorTones.h"
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorLegibleContrast.h"
#include "BelorDesign/Tokens/BelorMetrics.h"

#include <QObject>
#include <QPalette>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
struct Rgb {
    int r, g, b;
};
Rgb rgb255(const QColor& c) {
    return {qRound(c.redF() * 255), qRound(c.greenF() * 255), qRound(c.blueF() * 255)};
}
// The tolerance of 0.003 is below one 8-bit step (1 / 255, about 0.0039), so it absorbs QColor's
// own rounding but still catches a channel that is off by one step.
bool same(const QColor& c, double r, double g, double b, double a = 1.0) {
    return qAbs(c.redF() - r) < 0.003 && qAbs(c.greenF() - g) < 0.003 && qAbs(c.blueF() - b) < 0.003 &&
           qAbs(c.alphaF() - a) < 0.003;
}

// Forces light or dark for one scope. The destructor clears the override instead of restoring an
// earlier one, so guards must not be nested: the inner one would end the outer one's effect too.
class OverrideGuard {
public:
    explicit OverrideGuard(std::optional<bool> dark) { BelorAppearance::shared().setOverride(dark); }
    ~OverrideGuard() { BelorAppearance::shared().setOverride(std::nullopt); }
};
} // namespace

TEST(BelorColorTokens, TwoValuedTokensResolvePerAppearance) {
    EXPECT_TRUE(same(BelorColors::text().resolve(false), 0.11, 0.11, 0.12));
    EXPECT_TRUE(same(BelorColors::text().resolve(true), 0.96, 0.96, 0.97));
    {
        OverrideGuard dark(true);
        // resolved() takes no argument and asks the shared appearance, so the guard above decides
        // which of the two values comes back.
        EXPECT_TRUE(same(BelorColors::text().resolved(), 0.96, 0.96, 0.97));
    }
    {
        OverrideGuard light(false);
        EXPECT_TRUE(same(BelorColors::text().resolved(), 0.11, 0.11, 0.12));
    }
}

TEST(BelorColorTokens, TableValues) {
    // l holds the light and d the dark value, each as red, green, blue and opacity between 0 and
    // 1. The rows keep references, which works because the token functions return long-lived
    // objects and not temporaries.
    struct Row {
        const BelorColor& token;
        double l[4];
        double d[4];
    };
    const Row rows[] = {
        {BelorColors::surfaceSecondary(), {0.96, 0.96, 0.97, 1}, {0.17, 0.17, 0.18, 1}},
        {BelorColors::surfaceTertiary(), {0.92, 0.92, 0.93, 1}, {0.23, 0.23, 0.24, 1}},
        {BelorColors::textSecondary(), {0.53, 0.53, 0.55, 1}, {0.60, 0.60, 0.62, 1}},
        {BelorColors::separator(), {0.82, 0.82, 0.84, 0.2}, {0.33, 0.33, 0.35, 0.3}},
        {BelorColors::border(), {0.82, 0.82, 0.84, 0.4}, {0.33, 0.33, 0.35, 0.5}},
        {BelorColors::success(), {0.20, 0.78, 0.35, 1}, {0.20, 0.78, 0.35, 1}},
        {BelorColors::warning(), {0.95, 0.75, 0.20, 1}, {0.95, 0.75, 0.20, 1}},
        {BelorColors::danger(), {0.92, 0.26, 0.24, 1}, {0.92, 0.26, 0.24, 1}},
        {BelorColors::dangerBackground(),
         {235 / 255.0, 66 / 255.0, 61 / 255.0, 0.10},
         {235 / 255.0, 66 / 255.0, 61 / 255.0, 0.18}},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(same(r.token.resolve(false), r.l[0], r.l[1], r.l[2], r.l[3]));
        EXPECT_TRUE(same(r.token.resolve(true), r.d[0], r.d[1], r.d[2], r.d[3]));
    }
    // These tokens are defined in whole 8-bit steps, so they are compared exactly after rounding,
    // without a tolerance. Opacity is not compared here.
    struct Row8 {
        const BelorColor& token;
        int l[3];
        int d[3];
    };
    const Row8 rows8[] = {
        {BelorColors::textSubdued(), {99, 99, 102}, {174, 174, 178}},
        {BelorColors::successText(), {25, 122, 50}, {51, 199, 89}},
        {BelorColors::warningText(), {138, 97, 0}, {242, 191, 51}},
        {BelorColors::dangerText(), {185, 28, 28}, {255, 157, 151}},
    };
    for (const Row8& r : rows8) {
        const Rgb l = rgb255(r.token.resolve(false)), d = rgb255(r.token.resolve(true));
        EXPECT_EQ(l.r, r.l[0]);
        EXPECT_EQ(l.g, r.l[1]);
        EXPECT_EQ(l.b, r.l[2]);
        EXPECT_EQ(d.r, r.d[0]);
        EXPECT_EQ(d.g, r.d[1]);
        EXPECT_EQ(d.b, r.d[2]);
    }
}

TEST(BelorColorTokens, SeparatorAndBorderDifferOnlyInOpacityAndReadsAreStable) {
    for (bool dark : {false, true}) {
        QColor s = BelorColors::separator().resolve(dark), b = BelorColors::border().resolve(dark);
        // rgb() reports full opacity whatever the colour's alpha is, so this compares the three
        // colour channels alone.
        EXPECT_EQ(s.rgb(), b.rgb());
        EXPECT_NE(s.alphaF(), b.alphaF());
    }
    // Comparing addresses shows that repeated reads return the same object, which other code may
    // therefore hold by reference.
    EXPECT_EQ(&BelorColors::text(), &BelorColors::text());
    EXPECT_EQ(BelorColors::dangerBackground().resolve(false).rgb(),
              BelorColors::dangerBackground().resolve(true).rgb());
}

TEST(BelorAppearanceRule, OverrideThenDesktopThenPalette) {
    using S = BelorAppearance::DesktopScheme;
    struct Case {
        std::optional<bool> over;
        std::optional<S> desktop;
        bool palette;
        bool expected;
    };
    // The first source with an opinion wins. An override of false still counts as set and beats
    // preferDark, whereas noPreference counts as no opinion and passes the choice on to the
    // palette.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},  {std::nullopt, std::nullopt, true, true},
        {std::nullopt, S::noPreference, true, true}, {std::nullopt, S::preferDark, false, true},
        {std::nullopt, S::preferLight, true, false}, {false, S::preferDark, true, false},
        {true, S::preferLight, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BelorAppearance::decide(c.over, c.desktop, c.palette), c.expected);
}

TEST(BelorAppearanceRule, ServiceFollowsDesktopAndSignalsChanges) {
    auto& a = BelorAppearance::shared();
    int notified = 0;
    auto conn = QObject::connect(&a, &BelorAppearance::changed, [&](bool) { ++notified; });
    // Expects to start light with a light palette. Each of the four calls then flips the result:
    // dark by the desktop, light by the override, dark once it is cleared, and light again when
    // the scheme is gone. That gives the four notifications counted below.
    a.setDesktopScheme(BelorAppearance::DesktopScheme::preferDark);
    EXPECT_TRUE(a.isDark());
    a.setOverride(false);
    EXPECT_FALSE(a.isDark());
    a.setOverride(std::nullopt);
    EXPECT_TRUE(a.isDark());
    a.setDesktopScheme(std::nullopt);
    EXPECT_FALSE(a.isDark());
    EXPECT_EQ(notified, 4);
    // The lambda refers to a local counter while the sender outlives this test, so the connection
    // has to be cut before returning.
    QObject::disconnect(conn);
}

TEST(BelorLegibleContrast, InheritedAlongTheTreeAndNestedOffWins) {
    OverrideGuard light(false);
    // Parents are declared before their children because locals are destroyed in reverse order. A
    // parent destroyed first would delete its children, which live on the stack.
    QObject root, child, inner, innerChild, outside;
    child.setParent(&root);
    inner.setParent(&child);
    innerChild.setParent(&inner);
    EXPECT_FALSE(belorLegibleContrast(&child));
    EXPECT_EQ(belorSecondaryForeground(&child), BelorColors::hierarchicalSecondary());
    setBelorLegibleContrast(&root, true);
    // The nearest object with its own setting decides, so false here hides the root's true from
    // everything below inner.
    setBelorLegibleContrast(&inner, false);
    EXPECT_TRUE(belorLegibleContrast(&child));
    EXPECT_FALSE(belorLegibleContrast(&innerChild));
    EXPECT_FALSE(belorLegibleContrast(&outside));
    // With the flag on, the foreground is the light value of textSubdued (99, 99, 102). Without
    // the light override, a dark desktop would give other numbers.
    const Rgb c = rgb255(belorSecondaryForeground(&child));
    EXPECT_EQ(c.r, 99);
    EXPECT_EQ(c.b, 102);
}

TEST(BelorMetricTokens, ShadowsAndTones) {
    EXPECT_EQ(BelorShadow::subtle().y, 1);
    EXPECT_EQ(BelorShadow::thumb().y, 1);
    EXPECT_DOUBLE_EQ(BelorShadow::medium().radius, 8);
    EXPECT_NEAR(BelorShadow::thumb().color.alphaF(), 0.18, 0.003);
    EXPECT_EQ(BelorTone::defaultSystemImage(BelorBannerTone::danger),
              BelorTone::defaultSystemImage(BelorBannerTone::warning));
    EXPECT_EQ(BelorTone::defaultSystemImage(BelorBannerTone::accent), "info.circle");
    EXPECT_EQ(BelorTone::defaultSystemImage(BelorStatusTone::danger), "xmark.octagon");
    // Compares addresses, so the tone must return the token itself and not merely an equal colour.
    EXPECT_EQ(&BelorTone::color(BelorStatusTone::neutral), &BelorColors::textSubdued());
}
