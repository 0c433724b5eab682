/*
 * Checks the panel's banner from its parsing to its pixels, and the style of its button. The first
 * test feeds messages to PanelBannerView::pieces() alone; the others lay out a real view through
 * Hosted and examine its child widgets, their geometry or a rendered image. Hosted shows the view
 * in a column of chosen width, so the same banner can be compared wide and narrow. Several
 * expectations are exact pixel distances, so a change of spacing in the view has to be matched
 * here.
 */
#include "BelorDesign/Components/BelorTones.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "Views/Panel/QStringPrinter.h"
#include "Views/Panel/Widgets/PanelBannerView.h"
#include "Views/Panel/Widgets/PanelButtonStyle.h"
#include "Views/Panel/Widgets/PanelTextBlock.h"
#include "Views/Shared/VimoColors.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vimo;
using Piece = PanelBannerView::Piece;
using Kind = PanelBanner::Kind;
using Tone = PanelBanner::Tone;

namespace {

// Marks each piece with its kind, so a failure tells text(⌘) from keys(⌘), which would look alike
// as bare strings.
void PrintPieces(const QList<Piece>& pieces, std::ostream* os) {
    for (const Piece& p : pieces)
        *os << (p.kind == Piece::Kind::text ? "text(" + p.text.toStdString() + ") "
                                            : "keys(" + p.keys.join(' ').toStdString() + ") ");
}

// Has key names in the middle of the sentence, with words on both sides. kAccessibility instead
// ends in a key name followed directly by a full stop, which exercises the spacing rule for
// punctuation.
const QString kStack = QStringLiteral("2 of 5. Each ⌘V pastes the next clip.");
const QString kAccessibility = QStringLiteral("Vimo can’t paste for you yet. Allow Accessibility to paste with ↩.");

PanelBanner banner(Kind kind, Tone tone, const QString& message, std::optional<QString> button) {
    return {kind, tone, QStringLiteral("exclamationmark.triangle"), message, std::move(button)};
}

// A banner laid out in a column of the given width, as the panel's root view holds it.
struct Hosted {
    // Owns the view through Qt's parent link, so the raw pointer below is valid for as long as
    // this struct lives.
    QWidget host;
    PanelBannerView* view;
    Hosted(
        const PanelBanner& b, int width, std::function<void()> action = [] {}) {
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; addWidget() then makes host its parent.
        view = new PanelBannerView(b, std::move(action));
        column->addWidget(view);
        // Takes up the spare part of the 200 of height, so the banner keeps the height its content
        // needs and heights can be compared between widths.
        column->addStretch(1);
        host.resize(width, 200);
        host.show();
    }
};

QImage render(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves out the widget's window background. With
    // the transparent fill above, the alpha read from the image comes from what the widget itself
    // paints.
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(PanelBannerPieces, KeyNamesBecomeKeyCapsInTheOrderOfTheMessage) {
    struct Case {
        const char* name;
        QString message;
        QList<Piece> pieces;
    };
    // Together the cases fix the trimming rule: spaces and tabs at the ends of a text go, line
    // breaks stay. "one\ntwo ↩\n" loses the space before the key, yet its last "\n" remains as a
    // text of its own. A text that trims to nothing gives no piece, so "⌘V↩" is two key pieces
    // with nothing between.
    const QList<Case> cases{
        {"stack",
         kStack,
         {Piece::ofText("2 of 5. Each"), Piece::ofKeys({"⌘", "V"}), Piece::ofText("pastes the next clip.")}},
        {"accessibility",
         kAccessibility,
         {Piece::ofText("Vimo can’t paste for you yet. Allow Accessibility to paste with"), Piece::ofKeys({"↩"}),
          Piece::ofText(".")}},
        {"no key names: one trimmed text", QStringLiteral("  \tDisk is full.  "), {Piece::ofText("Disk is full.")}},
        {"only spaces", QStringLiteral("   \t "), {}},
        {"empty", QString(), {}},
        {"↩ before ⌘V keeps the message's order",
         QStringLiteral("Press ↩ or ⌘V"),
         {Piece::ofText("Press"), Piece::ofKeys({"↩"}), Piece::ofText("or"), Piece::ofKeys({"⌘", "V"})}},
        {"keys side by side", QStringLiteral("⌘V↩"), {Piece::ofKeys({"⌘", "V"}), Piece::ofKeys({"↩"})}},
        {"a lone ⌘ is text", QStringLiteral("⌘ then V"), {Piece::ofText("⌘ then V")}},
        {"line breaks are kept inside a text",
         QStringLiteral("one\ntwo ↩\n"),
         {Piece::ofText("one\ntwo"), Piece::ofKeys({"↩"}), Piece::ofText("\n")}},
    };
    for (const Case& c : cases) {
        const QList<Piece> got = PanelBannerView::pieces(c.message);
        std::ostringstream have, want;
        PrintPieces(got, &have);
        PrintPieces(c.pieces, &want);
        EXPECT_EQ(got, c.pieces) << c.name << "\n have " << have.str() << "\n want " << want.str();
    }
}

TEST(PanelBannerView, DrawsTheMessagePiecesWithKeyCapsAndItsButton) {
    int pressed = 0;
    // At 640 wide the sentence is expected beside its key cap and button, so the horizontal gaps
    // below can be measured.
    Hosted h(banner(Kind::accessibility, Tone::warning, kAccessibility, QStringLiteral("Open Settings")), 640,
             [&] { ++pressed; });
    PanelBannerView* view = h.view;
    EXPECT_EQ(view->objectName(), QStringLiteral("panel.banner"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view)->role(), QAccessible::Grouping);

    // The indexes used below rely on findChildren() returning the blocks in message order: the
    // sentence first, then the full stop.
    const QList<PanelTextBlock*> texts = view->message()->findChildren<PanelTextBlock*>();
    const QList<BelorKeycap*> caps = view->message()->findChildren<BelorKeycap*>();
    ASSERT_EQ(texts.size(), 2);
    ASSERT_EQ(caps.size(), 1);
    EXPECT_EQ(texts[0]->text(), QStringLiteral("Vimo can’t paste for you yet. Allow Accessibility to paste with"));
    EXPECT_EQ(caps[0]->key(), QStringLiteral("↩"));
    EXPECT_EQ(texts[1]->text(), QStringLiteral("."));
    // 3 between pieces, but a full stop sits right against the key cap.
    const QRect cap = caps[0]->parentWidget()->geometry();
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A text ending at
    // pixel 99 and a cap starting at 103 leave 103 - 99 - 1 = 3 pixels between them. The cap is
    // measured by its parent widget, whose geometry is compared directly with the text blocks'.
    EXPECT_EQ(cap.left() - texts[0]->geometry().right() - 1, 3);
    EXPECT_EQ(texts[1]->geometry().left() - cap.right() - 1, 0);

    auto* button = view->findChild<QPushButton*>(QStringLiteral("panel.banner.action"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Open Settings"));
    // Without a focus policy, clicking the button leaves keyboard focus where it was.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // Text positions are relative to the message widget, so its own x is added before comparing
    // with the button's.
    EXPECT_GE(button->x() - (view->message()->x() + texts[1]->geometry().right()), 8) << "at least 8 of space";
    // The same inclusive edge applies: in a view 640 wide, a right edge at pixel 627 leaves 640 -
    // 627 - 1 = 12.
    EXPECT_EQ(view->width() - button->geometry().right() - 1, 12);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
}

TEST(PanelBannerView, WithoutAButtonTitleThereIsNoButton) {
    // Starts with a button, so the test covers its removal by setBanner() and not just a banner
    // built without one.
    Hosted h(banner(Kind::stack, Tone::accent, kStack, QStringLiteral("End")), 640);
    ASSERT_NE(h.view->button(), nullptr);
    h.view->setBanner(banner(Kind::secureInput, Tone::accent,
                             QStringLiteral("Paste protection paused. Secure Input is on."), std::nullopt));
    EXPECT_EQ(h.view->button(), nullptr);
    // No events are processed after setBanner(), so a button that was merely hidden, or left as a
    // child awaiting deleteLater(), would still be found here.
    EXPECT_EQ(h.view->findChild<QPushButton*>(QStringLiteral("panel.banner.action")), nullptr);
    const QList<PanelTextBlock*> texts = h.view->message()->findChildren<PanelTextBlock*>();
    // The stack message had two text blocks, so a count of one also shows that the old pieces are
    // gone.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->text(), QStringLiteral("Paste protection paused. Secure Input is on."));
}

TEST(PanelBannerView, ANarrowBannerWrapsItsTextAndCutsNothing) {
    Hosted wide(banner(Kind::accessibility, Tone::warning, kAccessibility, QStringLiteral("Open Settings")), 640);
    Hosted narrow(banner(Kind::accessibility, Tone::warning, kAccessibility, QStringLiteral("Open Settings")), 300);
    // Lets pending layout requests run before any height is read.
    QApplication::processEvents();
    EXPECT_GT(narrow.view->height(), wide.view->height());
    for (PanelBannerView* v : {wide.view, narrow.view}) {
        QWidget* message = v->message();
        for (PanelTextBlock* t : message->findChildren<PanelTextBlock*>()) {
            // heightForWidth() is the height the wrapped text needs at its current width; a
            // smaller block would cut off lines.
            EXPECT_GE(t->height(), t->heightForWidth(t->width())) << t->text().toStdString();
            EXPECT_GE(t->width(), 1);
            EXPECT_LE(t->geometry().bottom(), message->height());
            EXPECT_GE(t->geometry().top(), 0);
        }
        EXPECT_GE(message->y(), 7);
        EXPECT_LE(message->geometry().bottom(), v->height() - 7);
        // The short full stop keeps its width; the long sentence gives way.
        const QList<PanelTextBlock*> texts = message->findChildren<PanelTextBlock*>();
        EXPECT_EQ(texts.last()->width(), texts.last()->naturalWidth());
    }
    // Ties the extra height to wrapping: the sentence itself must take more than one line at the
    // width it was given.
    EXPECT_GT(narrow.view->message()->findChildren<PanelTextBlock*>().first()->lineCount(
                  narrow.view->message()->findChildren<PanelTextBlock*>().first()->width()),
              1);
}

TEST(PanelBannerView, ToneFillsAndTheHairline) {
    // Accent takes its fill from VimoColors, whereas warning and danger take theirs from
    // BelorTone.
    const QList<QPair<Tone, QColor>> cases{
        {Tone::warning, BelorTone::background(BelorBannerTone::warning)},
        {Tone::danger, BelorTone::background(BelorBannerTone::danger)},
        {Tone::accent, VimoColors::accentTint().resolved()},
    };
    for (const auto& [tone, fill] : cases) {
        // The kind stays the same throughout, so differences in fill come from the tone. A
        // one-letter message and no button keep the right end of the banner empty for sampling.
        Hosted h(banner(Kind::storeError, tone, QStringLiteral("x"), std::nullopt), 640);
        const QImage image = render(h.view);
        // Two rows below the top and near the right edge, at x = 637 for a width of 640, away from
        // the text and the separator.
        const QColor at = image.pixelColor(image.width() - 3, 2);
        EXPECT_NEAR(at.alpha(), fill.alpha(), 2) << int(tone);
        // Faint fills lose a little to the premultiplied image.
        EXPECT_NEAR(at.red(), fill.red(), 8) << int(tone);
        EXPECT_NEAR(at.green(), fill.green(), 8) << int(tone);
        EXPECT_NEAR(at.blue(), fill.blue(), 8) << int(tone);
        // The last pixel row carries the separator over the fill.
        EXPECT_NE(image.pixelColor(image.width() - 3, image.height() - 1), at) << int(tone);
    }
}

TEST(PanelButtonStyle, SizeAndPressedLook) {
    QPushButton button(QStringLiteral("Open Settings"));
    PanelButtonStyle::apply(&button);
    EXPECT_EQ(button.font().pixelSize(), 12);
    const int text = QFontMetrics(button.font()).horizontalAdvance(QStringLiteral("Open Settings"));
    // The style adds 20 to the label's width in total; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(button.sizeHint().width(), text + 20, 1);
    EXPECT_EQ(button.sizeHint().height(), PanelButtonStyle::kHeight + 1); // and its one-point shadow
    button.resize(button.sizeHint());
    // Close to the left edge at half height, where the fill is sampled rather than the label.
    const QPoint fill(3, button.height() / 2);
    const int up = render(&button).pixelColor(fill).alpha();
    // Switches to the pressed look without a mouse event, so both renders are of the same button
    // at the same size.
    button.setDown(true);
    const int down = render(&button).pixelColor(fill).alpha();
    // The released fill must be fully opaque, which makes 255 the base for the pressed value. An
    // opacity of 0.5, for instance, would expect int(127.5) = 127 and accept 121 to 133.
    EXPECT_EQ(up, 255);
    // The faint shadow under the fill adds a few steps.
    EXPECT_NEAR(down, int(255 * PanelButtonStyle::kPressedOpacity), 6);
}
