// The panel's root view and search bar offscreen: names, texts, the split between list and preview, the banner and
// empty-state places, the slots the other views go into, and the search field's binding.
#include "PanelWindowFixture.h"
#include "Views/Panel/Logic/PanelBannerResolver.h"
#include "Views/Panel/Widgets/PanelSearchBar.h"

#include <QLabel>
#include <QSignalSpy>

using namespace vimo;
using namespace vimo::test;

namespace {

// The fixture only builds the controller with the panel hidden, so a test must call showPanel()
// before it checks visibility or geometry. Parts are found by object name, and their places are
// compared in the view's own coordinates, however deeply a slot is nested.
class PanelViewTest : public PanelWindowTest {
protected:
    PanelView* view() const { return controller->view(); }
    // Searches the whole tree below the view and gives null when no child has that name, so a name
    // used here must match the view's own exactly.
    QWidget* named(const char* name) const { return view()->findChild<QWidget*>(QString::fromLatin1(name)); }
    // Where a part of the view lies, in the view's coordinates, once the layout has run.
    QRect placeOf(const QWidget* w) const { return QRect(w->mapTo(view(), QPoint(0, 0)), w->size()); }
};

TEST_F(PanelViewTest, TheSearchBarCarriesTheIdentifiersAndTexts) {
    showPanel();
    EXPECT_EQ(view()->size(), QSize(640, 440));
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Search clips\u2026"));
    EXPECT_EQ(field()->accessibleName(), QStringLiteral("Search clips"));
    EXPECT_FALSE(field()->hasFrame());
    EXPECT_EQ(placeOf(view()->searchBar()), QRect(0, 0, 640, 44));
    QLabel* chip = view()->searchBar()->chip();
    EXPECT_EQ(chip->objectName(), QStringLiteral("panel.search.chip"));
    EXPECT_FALSE(chip->isVisible());

    // Twelve characters are typed and four stay in the field: the token and the space that ends it
    // both go once the chip takes over.
    typeKeys(QStringLiteral("@Editor item"));
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), QStringLiteral("@Editor"));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Filter: app Editor"));
    EXPECT_EQ(field()->text(), QStringLiteral("item")) << "the token left the field for the chip";
    // Backspace edits the text while there is some; on the empty text it turns the chip back into text.
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Backspace);
    // The four presses match the four letters of "item". The text must be empty at this point, or
    // the fifth press would delete a letter instead of opening the chip.
    ASSERT_EQ(vm->query(), QString());
    EXPECT_TRUE(chip->isVisible());
    press(Qt::Key_Backspace);
    EXPECT_FALSE(chip->isVisible());
    EXPECT_EQ(field()->text(), QStringLiteral("@Editor"));
}

TEST_F(PanelViewTest, TheFieldAndTheSearchTextFollowEachOtherWithoutEcho) {
    showPanel();
    // QLineEdit emits textEdited for typed changes but not for setText(), so this count tells the
    // user's edits from texts set by code.
    QSignalSpy edits(field(), &QLineEdit::textEdited);
    typeKeys(QStringLiteral("ite"));
    EXPECT_EQ(vm->query(), QStringLiteral("ite"));
    EXPECT_EQ(edits.count(), 3);

    // Typing left the caret at 3. Setting the text again would move it to the end, so a caret
    // still at 1 shows the field was not rewritten.
    field()->setCursorPosition(1);
    vm->setQuery(QStringLiteral("ite")); // the same text: caret and field untouched
    EXPECT_EQ(field()->cursorPosition(), 1);
    vm->clearQuery(); // the view model's own change reaches the field
    settle();
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(edits.count(), 3) << "a text set by the view model is not reported back as an edit";
}

TEST_F(PanelViewTest, TheWholeBarMovesThePanelOnlyWhileTheSearchTextIsEmpty) {
    showPanel();
    QWidget* overlay = view()->searchBar()->dragOverlay();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), view()->searchBar()->rect());
    typeKeys(QStringLiteral("x"));
    EXPECT_FALSE(overlay->isVisible()) << "clicks reach the field once it holds text";
    press(Qt::Key_Escape);
    // A widget is visible only while its window is, so this also shows that Escape emptied the
    // text and left the panel open.
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(PanelViewTest, ThePreviewPaneSplitsTheContentThreeHundredToThreeHundredForty) {
    // The setting changes while the panel is hidden, and each pass ends with hide(), so the next
    // showPanel() opens with the new value.
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "preview on" : "preview off");
        settings.value.showPreviewPane = preview;
        showPanel();
        QWidget* list = named("panel.slot.list");
        QWidget* column = named("panel.slot.preview");
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(column->isVisible(), preview);
        EXPECT_EQ(placeOf(list).left(), 0);
        EXPECT_EQ(placeOf(list).top(), 44) << "no banner: the content begins under the search bar";
        EXPECT_EQ(list->width(), preview ? 300 : 640);
        if (preview) {
            // The preview starts where the list ends, at 300, and its 340 pixels reach the right
            // edge at 640.
            EXPECT_EQ(placeOf(column), QRect(300, 44, 340, list->height()));
        }
        // QRect::bottom() is top + height - 1, so 439 is the last pixel row of a view 440 high.
        EXPECT_EQ(placeOf(named("panel.slot.footer")).bottom(), 439);
        controller->hide();
    }
}

TEST_F(PanelViewTest, AnEmptyListShowsTheEmptyStateAloneEvenWithThePreviewOn) {
    settings.value.showPreviewPane = true;
    showPanel();
    typeKeys(QStringLiteral("nothing like this"));
    ASSERT_EQ(vm->emptyState().kind, PanelEmptyState::Kind::noResults);
    EXPECT_TRUE(named("panel.slot.empty")->isVisible());
    EXPECT_FALSE(named("panel.slot.list")->isVisible());
    EXPECT_FALSE(named("panel.slot.preview")->isVisible());
    // Escape clears the search, which brings the items back and with them both panes.
    press(Qt::Key_Escape);
    EXPECT_FALSE(named("panel.slot.empty")->isVisible());
    EXPECT_TRUE(named("panel.slot.preview")->isVisible());
}

TEST_F(PanelViewTest, TheBannerShowsWhatTheResolverAsksForAndPushesTheContentDown) {
    // The spy is made before the panel opens, so that a banner announced during the opening is
    // counted.
    QSignalSpy banners(view(), &PanelView::bannerChanged);
    statusNow.accessibilityTrusted = false;
    showPanel();
    // The expected banner comes from the resolver itself, fed with the view model's status, so the
    // test checks that the view passes it on and not which banner is chosen. The assertion after
    // it keeps two empty results from passing as equal.
    const std::optional<PanelBanner> expected = PanelBannerResolver::banner(vm->status(), std::nullopt, false);
    ASSERT_TRUE(expected);
    EXPECT_EQ(view()->banner(), expected);
    ASSERT_GE(banners.count(), 1);
    EXPECT_EQ(banners.last().first().value<std::optional<PanelBanner>>(), expected);
    QWidget* banner = named("panel.slot.banner");
    EXPECT_TRUE(banner->isVisible());

    auto* real = new QWidget;
    real->setObjectName(QStringLiteral("panel.banner"));
    // A fixed height makes the shift exact: the content must start at 44 + 32 = 76.
    real->setFixedHeight(32);
    view()->setBannerView(real);
    // Qt lays widgets out again through posted events, so the new positions hold only after these
    // have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(placeOf(real).top(), 44);
    EXPECT_EQ(placeOf(named("panel.slot.content")).top(), 44 + 32);

    controller->hide();
    statusNow.accessibilityTrusted = true;
    showPanel();
    EXPECT_EQ(view()->banner(), std::nullopt);
    // The slot outlives the widget put into it, so the pointer taken before setBannerView() can
    // still be used here.
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(placeOf(named("panel.slot.content")).top(), 44);
}

TEST_F(PanelViewTest, EachPartTakesItsPlaceholdersPlace) {
    struct Part {
        const char* placeholder;
        const char* slot;
        void (PanelView::*set)(QWidget*);
        QWidget* (PanelView::*get)() const;
    } parts[] = {
        {"panel.placeholder.banner", "panel.slot.banner", &PanelView::setBannerView, &PanelView::bannerView},
        {"panel.placeholder.list", "panel.slot.list", &PanelView::setListView, &PanelView::listView},
        {"panel.placeholder.preview", "panel.slot.preview", &PanelView::setPreviewView, &PanelView::previewView},
        {"panel.placeholder.empty", "panel.slot.empty", &PanelView::setEmptyView, &PanelView::emptyView},
        {"panel.placeholder.footer", "panel.slot.footer", &PanelView::setFooterView, &PanelView::footerView},
        {"panel.placeholder.quickLook", "panel.slot.quickLook", &PanelView::setQuickLookView,
         &PanelView::quickLookView},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.slot);
        // A QPointer turns null when its object is deleted, which lets the test ask about the
        // placeholder after the exchange.
        QPointer<QWidget> placeholder = named(part.placeholder);
        ASSERT_TRUE(placeholder);
        EXPECT_EQ((view()->*part.get)(), placeholder.data());
        auto* real = new QWidget;
        (view()->*part.set)(real);
        // No events run between the setter and this check, so the placeholder has to be deleted at
        // once; with deleteLater() it would still be there.
        EXPECT_FALSE(placeholder) << "the placeholder is deleted";
        EXPECT_EQ((view()->*part.get)(), real);
        // As a child of the slot the new widget belongs to the view's tree, and Qt deletes it with
        // its parent, so the test never does.
        EXPECT_EQ(real->parentWidget(), named(part.slot));
    }
}

TEST_F(PanelViewTest, QuickLookCoversTheWholePanelWhileOpen) {
    showPanel();
    QWidget* overlay = named("panel.slot.quickLook");
    EXPECT_FALSE(overlay->isVisible());
    // The search field is empty here, and the Space key opens Quick Look.
    press(Qt::Key_Space);
    ASSERT_TRUE(vm->isQuickLookVisible());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), view()->rect());
    press(Qt::Key_Escape);
    EXPECT_FALSE(vm->isQuickLookVisible());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(controller->isVisible()) << "Escape closes Quick Look first";
}

} // namespace
