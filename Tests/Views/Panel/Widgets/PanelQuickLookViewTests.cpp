// Quick Look, offscreen, inside a stand-in panel: the window over the dimmed panel, the footer's summary, scrolling
// texts and fitted images, and every way of closing it.
#include "PreviewWidgetFixture.h"

#include "BelorDesign/Views/BelorKeycap.h"
#include "Views/Panel/Widgets/PanelPreviewBody.h"
#include "Views/Panel/Widgets/PanelQuickLookView.h"
#include "Views/Panel/Widgets/PanelSecretBody.h"
#include "Views/Panel/Widgets/PanelThumbnail.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace vimo;
using namespace vimo::test;

namespace {

// The search field and Quick Look are children of the panel, which deletes them, hence the plain
// pointers. The panel is declared after images and written, so it goes first and the handlers'
// targets are still there when Quick Look is destroyed.
class QuickLookTest : public ::testing::Test {
protected:
    FakeImages images;
    Written written;
    QWidget panel;
    QLineEdit* search = new QLineEdit(&panel);
    PanelQuickLookView* quickLook = nullptr;

    void SetUp() override {
        panel.resize(640, 440);
        search->setGeometry(12, 12, 400, 28);
        panel.show();
        panel.activateWindow();
        // A widget has the focus only while its window is active, so without this wait the focus
        // checks would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        search->setFocus();
        quickLook = new PanelQuickLookView(handlers(images, written), &panel);
    }
    // The item is set before the view is shown, and the events are processed so that geometry and
    // visibility are settled when the test reads them. Calling it again swaps the item in an open
    // view.
    void open(const std::optional<QString>& title, const std::optional<PanelPreview>& preview) {
        quickLook->setItem(title, preview);
        quickLook->show();
        QApplication::processEvents();
    }
};

PanelPreview textPreview(const QString& text) {
    return {PanelPreview::Text{text, false}, {"Notes · 2 min ago", "Copied once · 120 characters"}};
}

} // namespace

TEST(PanelQuickLookSummary, NamesTheSourceAndForAnImageItsSize) {
    const PanelPreview::Content image = PanelPreview::Image{1, 1920, 1080};
    const PanelPreview::Content text = PanelPreview::Text{"x", false};
    // The summary is the first meta line. For an image the file size joins it, taken from the
    // second line without the dimensions: "1920 × 1080 · 2.4 MB" gives "2.4 MB". A third line is
    // ignored, and with a single line, as during a paste stack, nothing is added.
    const struct {
        const char* name;
        PanelPreview preview;
        std::optional<QString> summary;
    } cases[] = {
        {"no meta lines", {text, {}}, std::nullopt},
        {"text", {text, {"Notes · 2 min ago", "Copied once · 1 character"}}, "Notes · 2 min ago"},
        {"image", {image, {"Preview · 2 min ago", "1920 × 1080 · 2.4 MB"}}, "Preview · 2 min ago · 2.4 MB"},
        {"image without dimensions", {image, {"Preview · 2 min ago", "2.4 MB"}}, "Preview · 2 min ago · 2.4 MB"},
        {"image with its text found",
         {image, {"Preview · 2 min ago", "1920 × 1080 · 2.4 MB", "Text found: “Hi”"}},
         "Preview · 2 min ago · 2.4 MB"},
        {"during a paste stack", {image, {"Next to paste · 2 of 5"}}, "Next to paste · 2 of 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelQuickLookView::summary(c.preview), c.summary);
    }
}

TEST_F(QuickLookTest, AWindowOverTheDimmedPanelWithTitleContentAndKeyHints) {
    open("Meeting notes", textPreview("Meeting notes for Tuesday"));
    EXPECT_EQ(quickLook->objectName(), "panel.quicklook");
    EXPECT_EQ(quickLook->geometry(), panel.rect());
    ASSERT_TRUE(quickLook->card()->isVisible());
    // In the panel of 640 × 440 this leaves 20 pixels at each side and 5 above and below, the
    // strip of backdrop that the tests below sample and click.
    EXPECT_EQ(quickLook->card()->size(), QSize(600, 430));
    EXPECT_EQ(quickLook->card()->geometry().center(), panel.rect().center());
    EXPECT_EQ(quickLook->titleView()->text(), "Meeting notes");
    EXPECT_EQ(quickLook->titleView()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(quickLook->summaryView()->text(), "Notes · 2 min ago");
    ASSERT_TRUE(quickLook->closeButton());
    EXPECT_EQ(quickLook->closeButton()->accessibleName(), "Close Quick Look");
    QStringList keys;
    for (BelorKeycap* cap : quickLook->findChildren<BelorKeycap*>())
        keys << cap->key();
    EXPECT_EQ(keys, (QStringList{"Space", "\u21A9"}));
    ASSERT_TRUE(quickLook->body());
    EXPECT_TRUE(textView(*quickLook->body(), "Meeting notes for Tuesday"));

    // The backdrop is black at 22% over the panel; without the scrim the panel shows as it is.
    panel.setAutoFillBackground(true);
    // A white panel makes the dimming measurable: any darkening shows as a red value below 255.
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel.setPalette(pal);
    // x = 3 lies left of the card, which begins at 20, so the pixel shows panel and scrim only.
    // White under 22% black is 255 × 0.78 = 198.9, and 2 allows for rounding.
    EXPECT_NEAR(QColor(panel.grab().toImage().pixel(3, 430)).red(), 255 * 0.78, 2);
    quickLook->setShowsScrim(false);
    EXPECT_EQ(QColor(panel.grab().toImage().pixel(3, 430)).red(), 255);
}

TEST_F(QuickLookTest, ALongTextScrollsAndAnImageFitsWithoutScrolling) {
    // 36 characters times 200 make 7200, far more than the card can show at once.
    open("Long", textPreview(QString("A line of a long text that goes on. ").repeated(200)));
    ASSERT_TRUE(quickLook->scrollArea());
    EXPECT_GT(quickLook->scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(quickLook->scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // At the scroll area's width, as tall as the text needs.
    EXPECT_LE(quickLook->body()->width(), quickLook->scrollArea()->viewport()->width());
    EXPECT_GT(quickLook->body()->height(), quickLook->scrollArea()->viewport()->height());

    // The view stays open while the item changes, so the scroll area of the text before it has to
    // be gone, not just hidden.
    open("Screenshot", PanelPreview{PanelPreview::Image{5, 3840, 2160}, {"Preview · Just now", "3840 × 2160 · 9 MB"}});
    EXPECT_EQ(quickLook->scrollArea(), nullptr);
    ASSERT_TRUE(quickLook->thumbnail());
    EXPECT_EQ(quickLook->summaryView()->text(), "Preview · Just now · 9 MB");
    ASSERT_EQ(images.loads.size(), 1);
    // A larger version than the 900 pixels the preview column asks for, as the image has more room
    // here.
    EXPECT_EQ(images.loads.first().maxPixelSize, 1600);
    images.deliver(solidImage({1600, 900}));
    // The image is limited by both the width and the height of its space. At the full 560 pixels
    // of width a 16:9 image would be 315 high; the 0.01 absorbs floating-point error.
    const QRectF fitted = quickLook->thumbnail()->imageRect();
    EXPECT_LE(fitted.width(), 600 - 40 + 0.01);
    EXPECT_LE(fitted.height(), quickLook->thumbnail()->height() + 0.01);
    EXPECT_NEAR(fitted.width() / fitted.height(), 16.0 / 9.0, 0.01);
}

TEST_F(QuickLookTest, WithoutACursorItemOnlyTheBackdropShows) {
    // The card needs both a title and a preview, so each is left out once. The last step supplies
    // both again and shows that the card comes back.
    open(std::nullopt, textPreview("x"));
    EXPECT_FALSE(quickLook->card()->isVisible());
    open("Title", std::nullopt);
    EXPECT_FALSE(quickLook->card()->isVisible());
    open("Title", textPreview("x"));
    EXPECT_TRUE(quickLook->card()->isVisible());
}

TEST_F(QuickLookTest, SpaceEscapeTheCloseButtonAndTheBackdropCloseIt) {
    open("Meeting notes", textPreview("Meeting notes for Tuesday"));
    // The point (6, 6) is on the backdrop, as the card starts 20 pixels from the left, and (300,
    // 200) is well inside the card. The keys must come without modifiers to count.
    const struct {
        const char* name;
        std::function<void()> act;
        int closes;
    } cases[] = {
        {"space", [&] { QTest::keyClick(quickLook, Qt::Key_Space); }, 1},
        {"escape", [&] { QTest::keyClick(quickLook, Qt::Key_Escape); }, 1},
        {"shift+space is not Space", [&] { QTest::keyClick(quickLook, Qt::Key_Space, Qt::ShiftModifier); }, 0},
        {"ctrl+escape is not Escape", [&] { QTest::keyClick(quickLook, Qt::Key_Escape, Qt::ControlModifier); }, 0},
        {"close button", [&] { QTest::mouseClick(quickLook->closeButton(), Qt::LeftButton); }, 1},
        {"backdrop", [&] { QTest::mouseClick(quickLook, Qt::LeftButton, {}, QPoint(6, 6)); }, 1},
        {"inside the window", [&] { QTest::mouseClick(quickLook->card(), Qt::LeftButton, {}, QPoint(300, 200)); }, 0},
        {"on the title", [&] { QTest::mouseClick(quickLook->titleView(), Qt::LeftButton); }, 0},
        {"on the footer's grey light",
         [&] { QTest::mouseClick(quickLook->card(), Qt::LeftButton, {}, QPoint(36, 14)); }, 0},
        {"pressed in the window, released on the backdrop",
         [&] {
             // What counts is where the press began: a drag that starts in the card and ends
             // outside must not close the window.
             QTest::mousePress(quickLook->card(), Qt::LeftButton, {}, QPoint(300, 200));
             QTest::mouseRelease(quickLook, Qt::LeftButton, {}, QPoint(6, 6));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing is only reported to the handler and the view stays up, so all cases run on the
        // same open view and just the count starts again.
        written.closes = 0;
        c.act();
        EXPECT_EQ(written.closes, c.closes);
    }
}

TEST_F(QuickLookTest, TheSearchFieldKeepsTheFocusAndSpaceOrEscapeStillCloseIt) {
    // Checked before opening as well, so that the next check shows the focus was kept and not
    // gained by chance.
    ASSERT_TRUE(search->hasFocus());
    open("Meeting notes", textPreview("Meeting notes for Tuesday"));
    EXPECT_TRUE(search->hasFocus());
    // Typing still reaches the search field; Space and Escape close Quick Look instead of reaching it.
    QTest::keyClicks(search, "ab");
    QTest::keyClick(search, Qt::Key_Space);
    QTest::keyClick(search, Qt::Key_Escape);
    // Both keys were sent to the field itself, yet no space was added, so they have to be taken
    // before the field handles them.
    EXPECT_EQ(search->text(), "ab");
    EXPECT_EQ(written.closes, 2);
    // Through the window, as the X server delivers keys.
    QTest::keyClick(panel.windowHandle(), Qt::Key_Space);
    // One more, not two: a key that passes through the window and then the focused field must
    // still be counted once.
    EXPECT_EQ(written.closes, 3);
    EXPECT_EQ(search->text(), "ab");
    // Hidden, it takes nothing.
    quickLook->hide();
    // The same key now types a space, which shows that the keys are held back only while Quick
    // Look is visible.
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_EQ(written.closes, 3);
    EXPECT_EQ(search->text(), "ab ");
    // Other windows are not its business.
    QLineEdit other;
    other.show();
    // Quick Look is visible again, so the key below would be taken if the view watched the whole
    // application and not just its own panel.
    quickLook->show();
    QTest::keyClick(&other, Qt::Key_Space);
    EXPECT_EQ(other.text(), " ");
    EXPECT_EQ(written.closes, 3);
    // Covering the panel follows the panel's size.
    panel.resize(700, 500);
    EXPECT_EQ(quickLook->geometry(), panel.rect());
}

TEST_F(QuickLookTest, ASecretLooksAsInTheColumnAndCannotBeCopied) {
    QApplication::clipboard()->setText("what the user copied");
    // The preview carries both the mask and the plain text, so it opens revealed and offers Hide.
    PanelPreview p{PanelSecretPreview{"JSON Web Token", "eyJ…•••", QString("eyJhbGciOiJIUzI1NiJ9.e30.sig"),
                                      "Pastes as [REDACTED:jwt] in protected apps."},
                   {"Browser · Just now"}};
    open("eyJ…•••", p);
    auto* body = quickLook->findChild<PanelSecretBody*>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->secretText()->text(), "eyJhbGciOiJIUzI1NiJ9.e30.sig");
    ASSERT_TRUE(quickLook->findChild<QAbstractButton*>("panel.preview.hide"));
    QTest::mouseClick(quickLook->findChild<QAbstractButton*>("panel.preview.hide"), Qt::LeftButton);
    EXPECT_EQ(written.revealed, QList<bool>{false});
    // The click on Hide is inside the card and must not pass for one on the backdrop.
    EXPECT_EQ(written.closes, 0);
    // The search field keeps the focus, so a real Ctrl+C would arrive there; the secret's text is
    // tried directly as well.
    QTest::keyClick(search, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(body->secretText(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "what the user copied");
    // The title bar shows the stored, masked title.
    EXPECT_EQ(quickLook->titleView()->text(), "eyJ…•••");
}
