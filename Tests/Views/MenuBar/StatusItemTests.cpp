// The status item over a fake tray, the real tray's menu offscreen, and the icon's pictures.
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "Fakes/FakeStatusTray.h"
#include "Views/MenuBar/Widgets/MenuBarLabel.h"
#include "Views/MenuBar/Widgets/StatusItemController.h"
#include "Views/MenuBar/Widgets/SystemTrayBackend.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vimo;
using Activation = StatusTrayBackend::Activation;

namespace {

// The controller owns the fake tray, so the raw pointer here is good only as long as the
// controller lives. The callbacks capture this struct's address and read or change its fields at
// each call, so an Item must stay where it was built.
struct Item {
    int clicks = 0;
    QList<StatusMenuAction> chosen;
    CaptureStatus capture = CaptureStatus::running;
    test::FakeStatusTray* tray = nullptr;
    std::unique_ptr<StatusItemController> controller;

    // Availability is set before the controller exists because the controller already tries to
    // show its icon while it is being built.
    explicit Item(bool trayAvailable = true) {
        auto fake = std::make_unique<test::FakeStatusTray>();
        fake->available = trayAvailable;
        // The pointer is taken before the fake is moved into the controller; after the move the
        // local variable is empty.
        tray = fake.get();
        controller =
            std::make_unique<StatusItemController>([this] { ++clicks; }, [this] { return makeStatusMenu(capture); },
                                                   [this](StatusMenuAction a) { chosen.append(a); }, std::move(fake));
    }
};

// Separators become "-", so a whole menu, its grouping included, can be compared as one joined
// string.
QStringList titles(const QList<StatusMenuItem>& items) {
    QStringList out;
    for (const StatusMenuItem& i : items)
        out << (i.kind == StatusMenuItem::Kind::separator ? QStringLiteral("-") : i.title);
    return out;
}

} // namespace

// Ctrl alone decides between toggle and menu for the primary button; Shift changes nothing, even
// beside Ctrl. A double click is handled as one more plain click, since a user who clicks twice
// quickly means two toggles, and dropping the second would leave the panel in the wrong state.
TEST(StatusItemController, ClicksToggleAndOpenTheMenu) {
    struct Case {
        const char* name;
        Activation reason;
        Qt::KeyboardModifiers modifiers;
        int clicks;
        int menus;
    } cases[] = {
        {"plain click", Activation::trigger, Qt::NoModifier, 1, 0},
        {"click with Shift", Activation::trigger, Qt::ShiftModifier, 1, 0},
        {"click with Ctrl", Activation::trigger, Qt::ControlModifier, 0, 1},
        {"click with Ctrl and Shift", Activation::trigger, Qt::ControlModifier | Qt::ShiftModifier, 0, 1},
        {"right click", Activation::context, Qt::NoModifier, 0, 1},
        {"a quick second click", Activation::doubleClick, Qt::NoModifier, 1, 0},
        {"a quick second click with Ctrl", Activation::doubleClick, Qt::ControlModifier, 0, 1},
        {"middle click", Activation::middleClick, Qt::NoModifier, 0, 0},
        {"unknown", Activation::unknown, Qt::NoModifier, 0, 0},
    };
    // A new Item for each row starts both counters at zero, so the expected numbers are those of a
    // single click.
    for (const Case& c : cases) {
        Item item;
        item.tray->modifiers = c.modifiers;
        item.tray->click(c.reason);
        EXPECT_EQ(item.clicks, c.clicks) << c.name;
        EXPECT_EQ(item.tray->menuOpenings, c.menus) << c.name;
    }
}

TEST(StatusItemController, TheMenuIsAskedForAtEachOpeningAndItsChoicesReachTheHandler) {
    Item item;
    item.tray->click(Activation::context);
    EXPECT_EQ(titles(item.tray->openedMenu).join('|').toStdString(),
              "Open Vimo|Pause Capture|-|Settings\u2026|-|Quit Vimo");
    // Only the captured field changes here; no update reaches the controller. The new title can
    // therefore come only from asking the menu callback again, and entry 1 is the pause entry.
    item.capture = CaptureStatus::pausedUser;
    item.tray->modifiers = Qt::ControlModifier;
    item.tray->click(Activation::trigger);
    EXPECT_EQ(item.tray->openedMenu.at(1).title, "Resume Capture");
    // After the menu, a plain click toggles again.
    item.tray->modifiers = Qt::NoModifier;
    // The count of 1 also shows that the context click and the Ctrl click before it were not
    // counted as toggles.
    item.tray->click(Activation::trigger);
    EXPECT_EQ(item.clicks, 1);

    // Each choice is sent once and compared as an ordered list, so a lost, doubled or swapped
    // action fails.
    for (StatusMenuAction a : {StatusMenuAction::openPanel, StatusMenuAction::togglePause,
                               StatusMenuAction::openSettings, StatusMenuAction::quit})
        item.tray->choose(a);
    EXPECT_EQ(item.chosen, QList<StatusMenuAction>({StatusMenuAction::openPanel, StatusMenuAction::togglePause,
                                                    StatusMenuAction::openSettings, StatusMenuAction::quit}));
}

TEST(StatusItemController, ShowsTheStateAsToolTipAndDrawsOnlyWhatChanged) {
    Item item;
    EXPECT_TRUE(item.tray->shown);
    EXPECT_EQ(item.tray->toolTip, "Vimo");
    // Building the controller draws once. The count then rises by one for each state that differs:
    // idle again stays at 1, "1/3" makes it 2 and "2/3" makes it 3.
    EXPECT_EQ(item.tray->iconsSet, 1);
    EXPECT_FALSE(item.tray->icon.isNull());

    item.controller->update(MenuBarIconState::idle()); // the 2 s refresh with nothing new
    EXPECT_EQ(item.tray->iconsSet, 1);
    item.controller->update(MenuBarIconState::stack("1/3"));
    EXPECT_EQ(item.tray->toolTip, "Vimo, pasting 1 of 3");
    EXPECT_EQ(item.tray->iconsSet, 2);
    item.controller->update(MenuBarIconState::stack("2/3"));
    EXPECT_EQ(item.tray->toolTip, "Vimo, pasting 2 of 3");
    EXPECT_EQ(item.tray->iconsSet, 3);
    EXPECT_EQ(item.controller->state(), MenuBarIconState::stack("2/3"));

    // A change of appearance draws the glyph in the other colour at once.
    auto& appearance = BelorAppearance::shared();
    // The appearance is shared by the whole process. The optional is kept as it is, so that having
    // no override is restored too; otherwise later tests would run in the flipped appearance.
    const std::optional<bool> before = appearance.override();
    // Negating the current value makes this a real change whether the machine starts light or
    // dark. No update call follows, so the fourth drawing has to come from the controller reacting
    // by itself.
    appearance.setOverride(!appearance.isDark());
    EXPECT_EQ(item.tray->iconsSet, 4);
    appearance.setOverride(before);
}

TEST(StatusItemController, NoTrayNoIconUntilATrayAppears) {
    Item item(false);
    EXPECT_FALSE(item.tray->shown);
    EXPECT_EQ(item.controller->screenRect(), std::nullopt);
    item.controller->update(MenuBarIconState::capturePaused());
    EXPECT_FALSE(item.tray->shown);
    item.tray->available = true;
    // The state is the same as in the update before, yet the icon must now appear. Skipping an
    // unchanged state before looking for the tray would leave the icon missing until the state
    // next changes.
    item.controller->update(MenuBarIconState::capturePaused());
    EXPECT_TRUE(item.tray->shown);
    EXPECT_EQ(item.tray->toolTip, "Vimo, capture paused"); // the icon it gets is the current one
}

TEST(StatusItemController, ScreenRectOnlyWhenTheTrayTellsWhere) {
    Item item;
    // The fake's rectangle has not been set yet, so this is the case of a tray that shows the icon
    // but does not report its place.
    EXPECT_EQ(item.controller->screenRect(), std::nullopt); // an empty geometry is no rectangle
    item.tray->rect = QRect(1890, 0, 24, 24);
    EXPECT_EQ(item.controller->screenRect(), QRect(1890, 0, 24, 24));
    Item hidden(false);
    // A usable rectangle is given on purpose: without a shown icon it must still be ignored.
    hidden.tray->rect = QRect(1890, 0, 24, 24);
    EXPECT_EQ(hidden.controller->screenRect(), std::nullopt);
}

TEST(SystemTrayBackend, OneMenuFilledAtEachOpeningWithNoKeyEquivalents) {
    SystemTrayBackend backend;
    CaptureStatus capture = CaptureStatus::running;
    QList<StatusMenuAction> chosen;
    // The first handler, for activation, is left empty because nothing here clicks the icon. The
    // other two capture by reference, so the later change of capture is seen at the next fill.
    backend.setHandlers({{}, [&] { return makeStatusMenu(capture); }, [&](StatusMenuAction a) { chosen.append(a); }});
    QMenu& menu = backend.menu();
    EXPECT_EQ(menu.objectName(), "menubar.menu");

    // Besides returning the titles, each call checks every action, separators included. Both the
    // single shortcut and the list are read, so an alternative key equivalent would be caught as
    // well.
    const auto shown = [&] {
        QStringList out;
        for (QAction* a : menu.actions()) {
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
            EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();
        }
        return out.join('|').toStdString();
    };
    // The entries are already there before the first aboutToShow, so the menu is never empty when
    // it is first asked for.
    EXPECT_EQ(shown(), "Open Vimo|Pause Capture|-|Settings\u2026|-|Quit Vimo");
    capture = CaptureStatus::pausedUser;
    // QMenu sends this signal just before it pops up. Emitting it by hand runs the refill without
    // opening a window.
    emit menu.aboutToShow();
    EXPECT_EQ(shown(), "Open Vimo|Resume Capture|-|Settings\u2026|-|Quit Vimo");
    emit menu.aboutToShow(); // refilled, not added to
    EXPECT_EQ(menu.actions().size(), 6);

    // The order must match the entries without separators, one for one, because the loop below
    // moves through this array only when it triggers an action.
    const StatusMenuAction order[] = {StatusMenuAction::openPanel, StatusMenuAction::togglePause,
                                      StatusMenuAction::openSettings, StatusMenuAction::quit};
    QList<StatusMenuAction> expected;
    int next = 0;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        // Triggering goes through the connection made when the menu was filled, so this also
        // checks that the refilled actions, and not just the first ones, are wired to the handler.
        a->trigger();
        expected.append(order[next++]);
    }
    EXPECT_EQ(chosen, expected);
}

TEST(SystemTrayBackend, WithoutATrayThereIsNoIcon) {
    SystemTrayBackend backend; // the offscreen platform has no tray
    // This stops the test if a tray does exist, since the expectations below would then say
    // nothing.
    ASSERT_FALSE(backend.isTrayAvailable());
    StatusItemController controller([] {}, [] { return QList<StatusMenuItem>(); }, [](StatusMenuAction) {},
                                    std::unique_ptr<StatusTrayBackend>(new SystemTrayBackend));
    // This looks at the backend owned by the controller, which is a different object from the one
    // above.
    EXPECT_FALSE(controller.backend().isIconShown());
    EXPECT_EQ(controller.screenRect(), std::nullopt);
}

namespace {

// The ink is opaque, so an alpha below 255 in a picture comes from how the label draws and not
// from its colour.
const QColor kInk(20, 20, 30);

// The default of 96 pixels gives exactly 4 pixels to each of the 24 grid units, which keeps whole
// and half units on pixel borders.
QImage picture(const MenuBarIconState& state, int side = 96) {
    return MenuBarLabel{state, kInk}.image(side);
}

// The strongest opacity in a rectangle of grid units.
int maxAlpha(const QImage& image, const QRectF& units) {
    // Grid units are turned into pixels by the image's width. At 96 pixels u is 4, so the
    // rectangle (0.5, 18, 6, 5.5) covers x from 2 to 25 and y from 72 to 93; the right and bottom
    // ends are exclusive.
    const qreal u = image.width() / 24.0;
    int best = 0;
    for (int y = int(units.top() * u); y < int(units.bottom() * u); ++y)
        for (int x = int(units.left() * u); x < int(units.right() * u); ++x)
            best = std::max(best, image.pixelColor(x, y).alpha());
    return best;
}

} // namespace

TEST(MenuBarLabel, EachStateDrawsItsAccessoryInTheGlyphsEmptyCorner) {
    const QRectF corner(0.5, 18, 6, 5.5); // left of the front card, below the back card
    const QRectF frontCardRightEdge(19.5, 11, 1, 2);

    const QImage idle = picture(MenuBarIconState::idle());
    // The corner is shown to be empty in the idle picture first; only then does ink found there in
    // the other states prove an accessory.
    EXPECT_EQ(maxAlpha(idle, corner), 0);
    EXPECT_EQ(maxAlpha(idle, frontCardRightEdge), 255);

    const QImage paused = picture(MenuBarIconState::capturePaused());
    EXPECT_EQ(maxAlpha(paused, corner), 255);                  // the pause bars, at full strength
    EXPECT_NEAR(maxAlpha(paused, frontCardRightEdge), 128, 2); // the glyph at half opacity

    const QImage protection = picture(MenuBarIconState::protectionPaused());
    const qreal u = protection.width() / 24.0;
    // At 4 pixels a unit this reads pixel (14, 81). The whole rgba value is compared, so the mark
    // must be opaque there as well as in the warning colour.
    EXPECT_EQ(protection.pixelColor(int(3.6 * u), int(20.4 * u)).rgba(), QColor(BelorColors::warning()).rgba());
    EXPECT_EQ(maxAlpha(protection, frontCardRightEdge), 255);
}

TEST(MenuBarLabel, TheStackProgressIsCutOutOfABarAcrossTheFoot) {
    for (const QString& progress : {QStringLiteral("2/5"), QStringLiteral("12/30")}) {
        for (const int side : {22, 44, 96}) {
            const QImage image = picture(MenuBarIconState::stack(progress), side);
            // At 22 pixels a unit is about 0.92 pixels, so the bounds below are rounded down and
            // the limits leave some room for blurred edges.
            const qreal u = side / 24.0;
            int ink = 0, cut = 0;
            for (int y = int(14 * u); y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const int a = image.pixelColor(x, y).alpha();
                    ink += a == 255;
                    // Clear pixels count only well inside the bar; those outside it are simply
                    // empty and would pass for digits.
                    cut += a == 0 && x > 3 * u && x < 21 * u && y > 15 * u && y < 22 * u;
                }
            // The limits grow with the area: at 22 pixels more than 24 opaque pixels are needed,
            // and more than 4 clear ones.
            EXPECT_GT(ink, side * side / 20) << progress.toStdString() << " at " << side;
            EXPECT_GT(cut, side * side / 100) << progress.toStdString() << " at " << side; // the digits
            // The digits stay inside the bar: its outermost columns are whole across the text's rows.
            const int middle = int(19 * u);
            // Both ends walk inwards along one row to the first pixel of at least half opacity,
            // which finds the bar's outer columns at any size. At 22 pixels that row is 17, and
            // rows 14 to 19 are then checked.
            int left = 0, right = side - 1;
            while (left < side && image.pixelColor(left, middle).alpha() < 128)
                ++left;
            while (right > 0 && image.pixelColor(right, middle).alpha() < 128)
                --right;
            for (int y = int(16 * u); y <= int(21.5 * u); ++y) {
                EXPECT_GE(image.pixelColor(left, y).alpha(), 128) << progress.toStdString() << " at " << side;
                EXPECT_GE(image.pixelColor(right, y).alpha(), 128) << progress.toStdString() << " at " << side;
            }
            // The glyph's top still shows above the bar.
            EXPECT_GT(maxAlpha(image, QRectF(8, 3.5, 6, 1)), 200) << progress.toStdString() << " at " << side;
        }
    }
}

TEST(MenuBarLabel, CutOutsClearOnlyThePictureNeverWhatLiesBelow) {
    QImage target(48, 48, QImage::Format_ARGB32_Premultiplied);
    // The target starts fully opaque, so a digit cut straight into it, rather than into a separate
    // layer, would show as an alpha below 255.
    target.fill(QColor(200, 0, 0));
    {
        // The painter ends with this block, before the pixels are read.
        QPainter p(&target);
        MenuBarLabel{MenuBarIconState::stack("2/5"), kInk}.paint(p, QRectF(0, 0, 48, 48));
    }
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(target.pixelColor(x, y).alpha(), 255) << x << "," << y;
}

TEST(MenuBarLabel, TheIconDrawsAtEverySizeTheTrayAsksFor) {
    // The paused state is used because its bars give a spot that must be fully opaque at every
    // size.
    const QIcon icon = MenuBarLabel{MenuBarIconState::capturePaused(), kInk}.icon();
    EXPECT_FALSE(icon.availableSizes().isEmpty());
    for (const int side : {16, 22, 24, 32}) {
        const QPixmap pm = icon.pixmap(QSize(side, side));
        EXPECT_EQ(pm.size(), QSize(side, side));
        // The size is asked for in logical units and the image is measured in pixels: 22 at a
        // ratio of 2 gives 44 by 44. maxAlpha also works from the pixel width, so the grid
        // rectangle still fits.
        const QImage at2x = icon.pixmap(QSize(side, side), 2.0).toImage();
        EXPECT_EQ(at2x.size(), QSize(2 * side, 2 * side));
        EXPECT_EQ(at2x.devicePixelRatio(), 2.0);
        EXPECT_EQ(maxAlpha(at2x, QRectF(0.5, 18, 6, 5.5)), 255);
    }
}
