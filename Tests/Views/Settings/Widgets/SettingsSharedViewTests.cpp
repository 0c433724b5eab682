/*
 * Tests two small display widgets directly, without a settings window, a store or fakes. The meter
 * bar is painted into an image by render() and judged by the colour of single pixels on either
 * side of the expected edge. The key note is judged by its layout: the order and kind of the items
 * and the space between them. Both are also asked for their role and texts through Qt's
 * accessibility interface, which is where a screen reader gets them.
 */
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "Views/Settings/Widgets/SettingsKeyNote.h"
#include "Views/Settings/Widgets/SettingsMeterBar.h"

#include "../../Panel/QStringPrinter.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// A new QImage has undefined pixels, so it is filled first; places the widget does not paint then
// have a known value.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

} // namespace

TEST(SettingsMeterBarTest, FillsFromTheLeadingEdgeInTheAccentAndReadsOutPercent) {
    SettingsMeterBar meter(0.25);
    QPalette palette = meter.palette();
    // The fill takes its colour from the palette's highlight. A colour set here keeps the test
    // independent of the platform's theme.
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    meter.setPalette(palette);
    meter.resize(200, 40);
    // The bar keeps its height of 6 although 40 was asked for.
    EXPECT_EQ(meter.height(), 6);
    const QColor accent(10, 200, 30), track = BelorColors::surfaceTertiary().resolved();
    // Each case gives a column expected in the accent and one expected in the track, with -1 for
    // none. At a width of 200, 0.25 ends at column 50, between 40 and 60. Fractions outside 0 to 1
    // are clamped.
    const std::pair<double, std::pair<int, int>> cases[] = {
        {0.25, {40, 60}}, // accent well inside the first quarter, track past it
        {-1, {-1, 5}},    // no accent anywhere
        {2, {195, -1}},   // all accent
    };
    for (const auto& [fraction, probes] : cases) {
        meter.setFraction(fraction);
        const QImage image = render(meter);
        // Row 3 is in the middle of the bar's six rows.
        if (probes.first >= 0)
            EXPECT_EQ(image.pixelColor(probes.first, 3).rgb(), accent.rgb()) << fraction;
        if (probes.second >= 0)
            EXPECT_EQ(image.pixelColor(probes.second, 3).rgb(), track.rgb()) << fraction;
    }

    meter.setFraction(0.333);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&meter);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Storage used"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("33 percent"));
    // 12.5 percent is read out as 13: halves go up, while 33.3 above went down to 33.
    meter.setFraction(0.125);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("13 percent"));
}

TEST(SettingsKeyNoteTest, ShowsItsTextsAndKeycapsInOrderAndLeavesEmptyTextsOut) {
    SettingsKeyNote full(QStringLiteral("Press <b>"), {QStringLiteral("⇧"), QStringLiteral("⌘")},
                         QStringLiteral("to open"));
    QLayout* layout = full.layout();
    ASSERT_NE(layout, nullptr);
    auto* leading = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    ASSERT_NE(leading, nullptr);
    EXPECT_EQ(leading->text(), QStringLiteral("Press <b>"));
    EXPECT_EQ(leading->textFormat(), Qt::PlainText);
    EXPECT_EQ(qobject_cast<BelorKeycap*>(layout->itemAt(1)->widget())->key(), QStringLiteral("⇧"));
    EXPECT_EQ(qobject_cast<BelorKeycap*>(layout->itemAt(2)->widget())->key(), QStringLiteral("⌘"));
    EXPECT_EQ(qobject_cast<QLabel*>(layout->itemAt(3)->widget())->text(), QStringLiteral("to open"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&full);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    // Texts and keys are joined with single spaces, in the order in which they are laid out.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Press <b> ⇧ ⌘ to open"));
    EXPECT_EQ(layout->spacing(), 4);

    // An empty text gets no label at all, so the keycap moves up to the first place and no gap is
    // left before it.
    SettingsKeyNote noLeading({}, {QStringLiteral("⏎")}, QStringLiteral("pastes"));
    EXPECT_NE(qobject_cast<BelorKeycap*>(noLeading.layout()->itemAt(0)->widget()), nullptr);
    SettingsKeyNote noTrailing(QStringLiteral("Press"), {QStringLiteral("⎋")}, {});
    EXPECT_EQ(noTrailing.findChildren<QLabel*>().size(), 1);
}
