/*
 * Checks the accent colour tokens in light and dark, first by asking each token for both values
 * directly, then by letting it choose from the appearance or palette in force. Expected colours
 * are written as sRGB fractions and compared through one tolerant helper. The appearance is state
 * shared by the whole process, so tests change it only through a scoped override that is cleared
 * again at the end of its block.
 */
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "Views/Shared/VimoColors.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

struct Rgba {
    double r, g, b, a;
};

::testing::AssertionResult same(const QColor& c, Rgba want) {
    // A colour held in another spec, such as HSV, is converted first so that its components can be
    // compared as RGB.
    const QColor srgb = c.toRgb();
    // The expected fractions are rounded to three decimals, so an exact comparison would fail:
    // 15/255 is 0.0588 where the table says 0.059.
    if (qAbs(srgb.redF() - want.r) < 0.002 && qAbs(srgb.greenF() - want.g) < 0.002 &&
        qAbs(srgb.blueF() - want.b) < 0.002 && qAbs(srgb.alphaF() - want.a) < 0.002)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << srgb.redF() << ", " << srgb.greenF() << ", " << srgb.blueF()
                                         << ", " << srgb.alphaF();
}

// Forces dark or light for the lifetime of the object. The destructor removes the override rather
// than restoring an earlier one, so these objects must not be nested.
class AppearanceOverride {
public:
    explicit AppearanceOverride(bool dark) { BelorAppearance::shared().setOverride(dark); }
    ~AppearanceOverride() { BelorAppearance::shared().setOverride(std::nullopt); }
};

const Rgba deep{0.059, 0.463, 0.431, 1}, bright{0.176, 0.831, 0.749, 1};

} // namespace

TEST(VimoColors, LightAndDarkValuesOfEveryToken) {
    struct Row {
        const char* name;
        const BelorColor& token;
        Rgba light, dark;
    };
    const Row rows[] = {
        {"accent", VimoColors::accent(), deep, bright},
        {"accentBright", VimoColors::accentBright(), bright, bright},
        {"accentDeep", VimoColors::accentDeep(), deep, deep},
        {"accentTint", VimoColors::accentTint(), {0.059, 0.463, 0.431, 0.14}, {0.176, 0.831, 0.749, 0.17}},
        {"onAccent", VimoColors::onAccent(), {1, 1, 1, 1}, {0.016, 0.188, 0.169, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(same(row.token.resolve(false), row.light));
        EXPECT_TRUE(same(row.token.resolve(true), row.dark));
        // QColor compares and reads differently by spec, so the token has to hand out plain RGB
        // and not only an equivalent colour.
        EXPECT_EQ(row.token.resolve(false).spec(), QColor::Rgb); // sRGB components
    }
}

TEST(VimoColors, TokensAreBuiltOnce) {
    // The addresses are compared, not the colours: two equal tokens built by separate calls would
    // fail here.
    EXPECT_EQ(&VimoColors::accent(), &VimoColors::accent());
    EXPECT_EQ(&VimoColors::onAccent(), &VimoColors::onAccent());
}

TEST(VimoColors, AccentFollowsTheAppearanceItIsDrawnIn) {
    {
        AppearanceOverride dark(true);
        EXPECT_TRUE(same(VimoColors::accent().resolved(), bright));
        // The application palette is the dark one now: a view that keeps it draws the bright value.
        EXPECT_TRUE(same(VimoColors::resolve(VimoColors::accent(), QGuiApplication::palette()), bright));
        // A view forced light inside the dark desktop draws the deep value.
        QPalette light;
        // A default QPalette starts as a copy of the application's, which is dark here. Changing
        // the Window role alone is enough to get the light value, so that role decides the
        // outcome.
        light.setColor(QPalette::Window, Qt::white);
        EXPECT_TRUE(same(VimoColors::resolve(VimoColors::accent(), light), deep));
        EXPECT_TRUE(same(VimoColors::resolve(VimoColors::onAccent(), light), {1, 1, 1, 1}));
    }
    {
        AppearanceOverride light(false);
        EXPECT_TRUE(same(VimoColors::accent().resolved(), deep));
        EXPECT_TRUE(same(VimoColors::onAccent().resolved(), {1, 1, 1, 1}));
        // The reverse case: a dark palette wins although the application is forced light.
        EXPECT_TRUE(same(VimoColors::resolve(VimoColors::accent(), BelorAppearance::darkPalette(QPalette())), bright));
    }
}
