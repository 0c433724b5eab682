// The panel with its real list, preview column, footer, banner, empty state and Quick Look in place, offscreen:
// each follows the view model as keys and clicks change it, and each writes back through the view model.
#include "PanelWindowFixture.h"
#include "Views/Panel/Widgets/PanelBannerView.h"
#include "Views/Panel/Widgets/PanelContent.h"
#include "Views/Panel/Widgets/PanelEmptyView.h"
#include "Views/Panel/Widgets/PanelFooterView.h"
#include "Views/Panel/Widgets/PanelListView.h"
#include "Views/Panel/Widgets/PanelPreviewBody.h"
#include "Views/Panel/Widgets/PanelPreviewView.h"
#include "Views/Panel/Widgets/PanelQuickLookView.h"
#include "Views/Panel/Widgets/PanelRowView.h"
#include "Views/Panel/Widgets/PanelSmallThumbnail.h"
#include "Views/Panel/Widgets/PanelTextView.h"
#include "Views/Panel/Widgets/PanelThumbnail.h"
#include "Views/Panel/Widgets/PanelTrayView.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

using namespace vimo;
using namespace vimo::test;

namespace {

// Drives the panel's real widgets through keys, clicks and button presses, and reads the outcome
// from the view model, the fixture's store and router, and the widgets themselves, found by object
// name. Each test starts from a content installed in the controller's view but not yet shown; its
// settings action goes to the router and its quit action only counts. What a showing has to
// reflect, such as a setting, the status or the store's list, is put in place before showPanel().
// A test that needs a second state hides the panel, changes the state and shows it again.
class PanelContentTest : public PanelWindowTest {
protected:
    int quits = 0;
    PanelContent* content = nullptr;

    // The base has to run first: nothing in this class sets controller or vm, and install() is
    // handed what both point to. The actions capture this, so they may run only while the fixture
    // lives.
    void SetUp() override {
        PanelWindowTest::SetUp();
        PanelContent::Actions actions;
        actions.openSettings = [this] { router.openSettings(std::nullopt); };
        actions.quit = [this] { ++quits; };
        content = PanelContent::install(*controller->view(), *vm, thumbnails, std::move(actions));
    }

    // The search goes through the whole tree below the view and finds hidden widgets too, so a
    // result says that the widget exists, not that it can be seen. A missing name or another type
    // gives null.
    template <typename T = QWidget> T* named(const QString& name) const {
        return controller->view()->findChild<T*>(name);
    }
    // A widget that was never made counts the same as a hidden one. isVisibleTo() covers the
    // widget and its parents up to the view, and the view's own isVisible() adds whether the panel
    // is open.
    bool shown(const QString& name) const {
        const QWidget* w = named(name);
        return w && w->isVisibleTo(controller->view()) && controller->view()->isVisible();
    }
    // The titles of the listed rows, in list order, as their views show them.
    QStringList listedTitles() const {
        QStringList titles;
        // The loop has no bound of its own: it ends at the first index without a row view. It
        // therefore relies on the names running from panel.row.0 without a gap, and an empty list
        // returns no titles.
        for (int i = 0;; ++i) {
            const PanelRowView* row = named<PanelRowView>(QStringLiteral("panel.row.%1").arg(i));
            if (!row)
                return titles;
            titles << row->row().title;
        }
    }
    // The text the preview column's body shows, empty when it shows none.
    QString previewText() const {
        const PanelPreviewView* column = named<PanelPreviewView>(QStringLiteral("panel.preview"));
        if (!column || !column->body())
            return {};
        const QList<PanelTextView*> texts = column->body()->findChildren<PanelTextView*>();
        // Only the first text view of the body counts. A body without one, such as an image's
        // might be, gives the empty string, just as a missing column does.
        return texts.isEmpty() ? QString() : texts.first()->text();
    }
};

TEST_F(PanelContentTest, EveryViewTakesItsPlace) {
    showPanel();
    PanelView* view = controller->view();
    EXPECT_EQ(view->listView(), content->list());
    EXPECT_EQ(view->previewView(), content->preview());
    EXPECT_EQ(view->footerView(), content->footer());
    EXPECT_EQ(view->bannerView(), content->banner());
    EXPECT_EQ(view->emptyView(), content->empty());
    EXPECT_EQ(view->quickLookView(), content->quickLook());
    EXPECT_TRUE(view->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^panel\\.placeholder\\."))).isEmpty());
    // The split: the list beside the column, the footer at the bottom across the whole width.
    EXPECT_EQ(content->list()->width(), 300);
    EXPECT_EQ(content->preview()->width(), 340);
    EXPECT_EQ(content->footer()->width(), 640);
    // The footer's origin is mapped into the view's coordinates, so origin plus height is its
    // bottom edge: 440, the panel's full height. Likewise the widths add up, 300 for the list and
    // 340 for the column making the footer's 640.
    EXPECT_EQ(content->footer()->mapTo(view, QPoint(0, 0)).y() + content->footer()->height(), 440);
}

TEST_F(PanelContentTest, TheListAndTheColumnLieOnThePanelsOwnSurface) {
    settings.value.showPreviewPane = true;
    showPanel();
    const QImage drawn = controller->view()->grab().toImage();
    // Below the last row of the list, and beside the preview's text: nothing but the panel's surface.
    const QColor list = drawn.pixelColor(150, 395 * drawn.height() / 440);
    // The grabbed image has device pixels, while 620 and 200 are points of the 640 by 440 panel,
    // hence the scaling. At a pixel ratio of 2 the image is 1280 by 880 and the sample is taken at
    // 1240, 400.
    const QColor column = drawn.pixelColor(620 * drawn.width() / 640, 200 * drawn.height() / 440);
    EXPECT_EQ(list.name(), column.name());
}

TEST_F(PanelContentTest, TypingFiltersTheListAndTheFilterHintShows) {
    showPanel();
    EXPECT_EQ(listedTitles().size(), 10);
    EXPECT_FALSE(shown(QStringLiteral("panel.filterHint")));
    typeKeys(QStringLiteral("item 1"));
    // "item 1" is also the start of "item 10", so two of the ten rows stay.
    EXPECT_EQ(listedTitles(), (QStringList{QStringLiteral("item 1"), QStringLiteral("item 10")}));
    EXPECT_TRUE(shown(QStringLiteral("panel.filterHint")));
    EXPECT_TRUE(shown(QStringLiteral("panel.section.results")));
    press(Qt::Key_Escape);
    EXPECT_EQ(listedTitles().size(), 10);
}

TEST_F(PanelContentTest, ASearchReusesTheRowViewsOfTheRowsItTakesAway) {
    showPanel();
    // Counts hidden row views as well, so views set aside and never used again would push the
    // number above ten.
    const auto rowViews = [&] { return content->list()->findChildren<PanelRowView*>().size(); };
    ASSERT_EQ(rowViews(), 10);
    // The results are the same items in another section: each keystroke lists all new rows.
    for (const QString& text : {QStringLiteral("i"), QStringLiteral("it")}) {
        // Only the last letter is typed each time: "i", then "t", which makes the search text "i"
        // and then "it". Every title contains both, so the count of rows stays at ten while the
        // rows themselves are replaced.
        typeKeys(text.right(1));
        ASSERT_EQ(listedTitles().size(), 10) << text.toStdString();
        EXPECT_EQ(rowViews(), 10) << text.toStdString();
    }
    press(Qt::Key_Escape);
    EXPECT_EQ(rowViews(), 10);
    EXPECT_TRUE(shown(QStringLiteral("panel.row.9")));
}

TEST_F(PanelContentTest, TheCursorMovesTheMarkAndThePreview) {
    showPanel();
    const QString first = listedTitles().value(0), second = listedTitles().value(1);
    EXPECT_EQ(previewText(), first);
    press(Qt::Key_Down);
    EXPECT_EQ(previewText(), second);
    EXPECT_TRUE(named<PanelRowView>(QStringLiteral("panel.row.1"))->isCursor());
    EXPECT_FALSE(named<PanelRowView>(QStringLiteral("panel.row.0"))->isCursor());
    // A click moves the cursor as well.
    PanelRowView* fourth = named<PanelRowView>(QStringLiteral("panel.row.3"));
    // The point is in the row's own coordinates. The click goes straight through QTest, so
    // settle() has to follow before the cursor and the preview are read.
    QTest::mouseClick(fourth, Qt::LeftButton, Qt::NoModifier, fourth->rect().center());
    settle();
    EXPECT_EQ(vm->cursor(), 3);
    EXPECT_EQ(previewText(), listedTitles().value(3));
}

TEST_F(PanelContentTest, AMultiSelectionShowsTheTrayAndTheFooterNamesIt) {
    showPanel();
    // Before the first selection the tray does not exist at all, so this asks for the widget
    // itself. Further down, after Escape, only its visibility is checked, since a hidden tray may
    // remain.
    EXPECT_FALSE(named(QStringLiteral("panel.tray")));
    press(Qt::Key_Tab);
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    ASSERT_EQ(vm->selection().ids.size(), 2);
    ASSERT_TRUE(shown(QStringLiteral("panel.tray")));
    EXPECT_TRUE(named(QStringLiteral("panel.tray.1")));
    EXPECT_TRUE(named(QStringLiteral("panel.tray.2")));
    EXPECT_FALSE(named(QStringLiteral("panel.tray.3")));
    EXPECT_EQ(content->footer()->footer().title, QStringLiteral("2 selected"));
    EXPECT_TRUE(named<PanelRowView>(QStringLiteral("panel.row.0"))->showsCheckbox());
    // Leaving the selection takes the tray away.
    press(Qt::Key_Escape);
    EXPECT_TRUE(vm->selection().ids.isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("panel.tray")));
    // Without a selection the title is absent, which is not the same as an empty text.
    EXPECT_EQ(content->footer()->footer().title, std::nullopt);
}

TEST_F(PanelContentTest, AnEmptyHistoryAndASearchWithoutMatchesShowTheirEmptyStates) {
    showPanel();
    typeKeys(QStringLiteral("zzz"));
    ASSERT_TRUE(shown(QStringLiteral("panel.empty")));
    EXPECT_EQ(content->empty()->titleText(), QStringLiteral("No clips match \u201Czzz\u201D"));
    EXPECT_FALSE(shown(QStringLiteral("panel.preview")));
    EXPECT_EQ(content->footer()->context(), PanelFooterContext::of(PanelFooterContext::Kind::noResults));
    // The panel must be closed before the store is emptied: showing it while visible changes
    // nothing, so "zzz" would stay in the search field and the history's own empty state would
    // never come up.
    controller->hide();

    store.list.clear();
    showPanel();
    ASSERT_TRUE(shown(QStringLiteral("panel.empty")));
    EXPECT_EQ(content->empty()->titleText(), QStringLiteral("Nothing gathered yet"));
    EXPECT_EQ(content->empty()->detailText(), QStringLiteral("Copy something. It will wait here."));
    EXPECT_EQ(content->footer()->context(), PanelFooterContext::of(PanelFooterContext::Kind::emptyHistory));
    EXPECT_TRUE(shown(QStringLiteral("panel.footer.settings")));
}

TEST_F(PanelContentTest, TheBannerShowsWhileItsConditionHoldsAndItsButtonActs) {
    statusNow.accessibilityTrusted = false;
    showPanel();
    ASSERT_TRUE(shown(QStringLiteral("panel.banner")));
    // The next line dereferences this optional, so the test has to stop here when the view has no
    // banner.
    ASSERT_TRUE(controller->view()->banner());
    EXPECT_EQ(content->banner()->banner(), *controller->view()->banner());
    auto* button = named<QPushButton>(QStringLiteral("panel.banner.action"));
    ASSERT_TRUE(button);
    button->click();
    settle();
    EXPECT_EQ(router.accessibilityRequests, 1);
    controller->hide();

    statusNow.accessibilityTrusted = true;
    showPanel();
    EXPECT_FALSE(shown(QStringLiteral("panel.banner")));
}

TEST_F(PanelContentTest, QuickLookOpensOverTheCursorItemAndClosesByButtonOrKey) {
    showPanel();
    auto* look = named<PanelQuickLookView>(QStringLiteral("panel.quicklook"));
    ASSERT_TRUE(look);
    EXPECT_FALSE(shown(QStringLiteral("panel.quicklook")));
    // With no search text, Space opens Quick Look instead of being typed into the field.
    press(Qt::Key_Space);
    ASSERT_TRUE(shown(QStringLiteral("panel.quicklook")));
    EXPECT_TRUE(look->card()->isVisible());
    EXPECT_EQ(look->titleView()->text(), listedTitles().value(0));
    look->closeButton()->click();
    settle();
    EXPECT_FALSE(vm->isQuickLookVisible());
    EXPECT_FALSE(shown(QStringLiteral("panel.quicklook")));

    press(Qt::Key_Space);
    ASSERT_TRUE(shown(QStringLiteral("panel.quicklook")));
    // Escape closes the innermost thing first: Quick Look goes and the panel stays open, which the
    // last check confirms.
    press(Qt::Key_Escape);
    EXPECT_FALSE(shown(QStringLiteral("panel.quicklook")));
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(PanelContentTest, TheFootersButtonsOpenTheSettingsClosingThePanelAndQuit) {
    showPanel();
    named<QAbstractButton>(QStringLiteral("panel.footer.settings"))->click();
    settle();
    // Comparing the whole list proves two things at once: the settings were asked for exactly
    // once, and without naming a section.
    EXPECT_EQ(router.settingsOpened, (QList<std::optional<SettingsSection>>{std::nullopt}));
    EXPECT_FALSE(controller->isVisible()) << "the panel goes once the settings are asked for";
    EXPECT_EQ(quits, 0);
    // The panel is already hidden here, but click() works on a hidden button as long as it is
    // enabled. The action runs within the call, so the count can be read without settling.
    named<QAbstractButton>(QStringLiteral("panel.footer.quit"))->click();
    EXPECT_EQ(quits, 1);
}

TEST_F(PanelContentTest, TheRowsContextMenuActsOnItsRow) {
    showPanel();
    PanelRowView* row = named<PanelRowView>(QStringLiteral("panel.row.2"));
    ASSERT_TRUE(row);
    const qint64 id = row->row().id();
    QContextMenuEvent event(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
    // sendEvent() returns only when the row has handled the event, so the menu has to be opened
    // without blocking. A menu run with exec() would keep the test from ever reaching openMenu().
    QCoreApplication::sendEvent(row, &event);
    QMenu* menu = content->list()->openMenu();
    ASSERT_TRUE(menu);
    QAction* pin = nullptr;
    // The match is on the start of the text and is case-sensitive, so an entry reading "Unpin"
    // would not be taken for it.
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Pin")))
            pin = action;
    ASSERT_TRUE(pin);
    // trigger() runs the action without a mouse click, so the menu does not close by itself and is
    // closed by hand.
    pin->trigger();
    menu->close();
    settle();
    EXPECT_EQ(store.pins, (QList<std::pair<bool, qint64>>{{true, id}}));
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(PanelContentTest, ImagesAreDecodedOffTheGuiThreadAndShownOnceThere) {
    ClipItem image;
    image.id = 42;
    image.kind = ClipKind::image;
    image.title = QStringLiteral("Image");
    image.imageWidth = 1200;
    image.imageHeight = 800;
    store.list.append(image);
    // Stored under the item's id, 42, which is how the image bytes are found for it. The PNG is as
    // large as the item says it is, 1200 by 800.
    store.reps[42] = {ClipRepresentation{QStringLiteral("public.png"), pngBytes(1200, 800), 0}};
    showPanel();
    const int index = int(listedTitles().indexOf(QStringLiteral("Image")));
    ASSERT_GE(index, 0);
    // The cursor comes to the image: the row and the preview wait for their images on the executor.
    PanelRowView* row = named<PanelRowView>(QStringLiteral("panel.row.%1").arg(index));
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    // Only the events are processed here, not settle(), which would also run the waiting jobs and
    // leave nothing of the state before decoding to check.
    QCoreApplication::processEvents(); // the row is drawn
    ASSERT_EQ(vm->cursorItem()->id, 42);
    // At least one job each for the row's small image and the preview's large one.
    EXPECT_GE(jobs.pending(), 2);
    for (const int px : {PanelSmallThumbnail::kPixelSize, 900})
        EXPECT_FALSE(thumbnails.cachedThumbnail(42, px)) << px;
    PanelThumbnail* large = content->preview()->body()->findChild<PanelThumbnail*>();
    ASSERT_TRUE(large);
    EXPECT_FALSE(large->image());
    settle();
    // The pointer was taken before the decoding, so the image has to arrive in the widget already
    // on screen and not in a new one.
    EXPECT_TRUE(large->image());
    EXPECT_TRUE(row->findChild<PanelSmallThumbnail*>()->image());
}

} // namespace
