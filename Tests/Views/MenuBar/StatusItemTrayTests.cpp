// The status item in a real XEmbed tray (trayer) on the test's own X server: the icon gets into the tray whether the
// tray comes first or later, clicks toggle or open the menu as a user makes them, and an open menu's keyboard grab is
// not taken for a password prompt.
#include "Platform/X11/SecureInputMonitor.h"
#include "Platform/X11/X11WindowQueries.h"
#include "Platform/X11/XInputOwnGrab.h"
#include "Support/EventLoop.h"
#include "Support/Trayer.h"
#include "Support/XTestConnection.h"
#include "Views/MenuBar/Widgets/StatusItemController.h"
#include "Views/MenuBar/Widgets/SystemTrayBackend.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QWidget>
#include <QWindow>
#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace vimo;

namespace {

// The test's own connection, and whether some client holds an active keyboard grab.
struct X : test::XTestConnection {
    // Whether some client holds an active keyboard grab (a grab of our own would succeed and is given back).
    bool keyboardHeld() {
        xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const uint8_t status = r ? r->status : uint8_t(XCB_GRAB_STATUS_INVALID_TIME);
        std::free(r);
        if (status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            sync();
        }
        return status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }
};

// The status item over the real tray, counting clicks and menu choices.
struct Status {
    int clicks = 0;
    QList<StatusMenuAction> chosen;
    SystemTrayBackend* backend = new SystemTrayBackend(&x11::viewableWindowRect);
    StatusItemController controller{[this] { ++clicks; }, [] { return makeStatusMenu(CaptureStatus::running); },
                                    [this](StatusMenuAction a) { chosen.append(a); },
                                    std::unique_ptr<StatusTrayBackend>(backend)};

    // The window Qt made for the icon, once there is one.
    QWidget* iconWidget() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (std::strcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0 && w->internalWinId())
                return w;
        return nullptr;
    }
    xcb_window_t iconWindow() const {
        QWidget* w = iconWidget();
        return w ? xcb_window_t(w->internalWinId()) : xcb_window_t(XCB_WINDOW_NONE);
    }
    QMenu& menu() { return backend->menu(); }
};

// The icon's window sits inside the tray (reparented away from the root), is on screen, and Qt knows it is shown
// (before that, Qt drops the clicks it gets).
bool embedded(X& x, const Status& status) {
    x.sync();
    const xcb_window_t icon = status.iconWindow();
    return icon != XCB_WINDOW_NONE && x.parent(icon) != x.root && x.parent(icon) != XCB_WINDOW_NONE &&
           x.viewable(icon) && !x.geometry(icon).isEmpty() && status.iconWidget()->windowHandle() &&
           status.iconWidget()->windowHandle()->isExposed();
}

QPoint centreOf(X& x, const Status& status) {
    return x.geometry(status.iconWindow()).center();
}

// Counts the mouse releases the application receives, wherever they go.
struct ReleaseCounter final : QObject {
    int releases = 0;
    ReleaseCounter() { qApp->installEventFilter(this); }
    ~ReleaseCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        releases += e->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

// Each test starts with no tray, and the application has seen the last test's tray go (until then it would still
// take it for there).
class StatusItemInTray : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::spinUntil(
            [&] { return x.trayOwner() == XCB_WINDOW_NONE && !QSystemTrayIcon::isSystemTrayAvailable(); }, 15000));
    }
    // Starts trayer; true once the application sees it.
    bool startTray() {
        trayer = std::make_unique<test::Trayer>();
        return test::spinUntil([&] { return x.trayOwner() != XCB_WINDOW_NONE; }, 15000) &&
               test::spinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000);
    }

    X x;
    std::unique_ptr<test::Trayer> trayer;
};

} // namespace

TEST_F(StatusItemInTray, TheIconGetsIntoATrayThatWasThereFirst) {
    ASSERT_TRUE(startTray());
    Status status;
    EXPECT_TRUE(status.backend->isIconShown());
    ASSERT_TRUE(test::spinUntil([&] { return embedded(x, status); }, 15000));
    EXPECT_EQ(status.backend->trayIcon()->objectName(), "menubar.vimo");
    EXPECT_EQ(status.backend->trayIcon()->toolTip(), "Vimo");
    // The rectangle the panel is placed under is where the icon really is.
    EXPECT_TRUE(test::spinUntil([&] { return status.controller.screenRect() == x.geometry(status.iconWindow()); }))
        << status.controller.screenRect().value_or(QRect()).x() << " vs " << x.geometry(status.iconWindow()).x();

    // The tray goes (a panel restarting) and comes back: the icon goes back into it.
    trayer.reset();
    ASSERT_TRUE(test::spinUntil([&] { return x.trayOwner() == XCB_WINDOW_NONE; }, 15000));
    ASSERT_TRUE(test::spinUntil([&] { return !embedded(x, status); }, 15000));
    ASSERT_TRUE(startTray());
    ASSERT_TRUE(test::spinUntil(
        [&] {
            status.controller.update(MenuBarIconState::idle());
            return embedded(x, status);
        },
        15000));
}

TEST_F(StatusItemInTray, TheIconGetsIntoATrayThatCameLater) {
    Status status;
    EXPECT_FALSE(status.backend->isIconShown());
    EXPECT_EQ(status.iconWindow(), xcb_window_t(XCB_WINDOW_NONE));

    trayer = std::make_unique<test::Trayer>();
    ASSERT_TRUE(test::spinUntil([&] { return x.trayOwner() != XCB_WINDOW_NONE; }, 15000));
    // What the 2 s refresh does: the next update finds the tray.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            status.controller.update(MenuBarIconState::capturePaused());
            return status.backend->isIconShown();
        },
        15000));
    ASSERT_TRUE(test::spinUntil([&] { return embedded(x, status); }, 15000));
    EXPECT_EQ(status.backend->trayIcon()->toolTip(), "Vimo, capture paused");
}

TEST_F(StatusItemInTray, ClicksToggleRightAndCtrlClicksOpenTheMenu) {
    ASSERT_TRUE(startTray());
    Status status;
    ASSERT_TRUE(test::spinUntil([&] { return embedded(x, status); }, 15000));
    // Just after docking, trayer may still be moving the icon and a click can go astray: click until one arrives.
    QPoint icon;
    for (int attempt = 0; attempt < 5 && status.clicks == 0; ++attempt) {
        icon = centreOf(x, status);
        x.click(icon, 1);
        test::spinUntil([&] { return status.clicks > 0; }, 2000);
    }
    ASSERT_EQ(status.clicks, 1);
    EXPECT_FALSE(status.menu().isVisible());

    // A right click opens the menu; it holds the keyboard, which the secure-input probe must not count.
    x.click(icon, 3);
    ASSERT_TRUE(test::spinUntil([&] { return status.menu().isVisible(); }));
    QStringList titles;
    for (QAction* a : status.menu().actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(titles.join('|').toStdString(), "Open Vimo|Pause Capture|-|Settings\u2026|-|Quit Vimo");
    ASSERT_TRUE(test::spinUntil([&] { return x.keyboardHeld(); }));
    EXPECT_FALSE(SecureInputMonitor().isSecureInputEnabled());
    x.tap(XK_Escape);
    ASSERT_TRUE(test::spinUntil([&] { return !status.menu().isVisible(); }));
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0);
    EXPECT_EQ(status.clicks, 1);

    // After the menu a plain click toggles again.
    x.click(icon, 1);
    ASSERT_TRUE(test::spinUntil([&] { return status.clicks == 2; }));

    // Ctrl-click: the menu, which stays open after the button comes up, so that an entry can be clicked.
    ReleaseCounter counter;
    x.key(XK_Control_L, true);
    x.click(icon, 1);
    x.key(XK_Control_L, false);
    ASSERT_TRUE(test::spinUntil([&] { return status.menu().isVisible(); })) << status.clicks;
    QAction* pause = status.menu().actions().at(1);
    ASSERT_EQ(pause->text(), "Pause Capture");
    ASSERT_TRUE(test::spinUntil([&] { return counter.releases > 0; }));
    ASSERT_TRUE(status.menu().isVisible());
    const QRect entry = status.menu().actionGeometry(pause);
    x.click(status.menu().mapToGlobal(entry.center()), 1);
    ASSERT_TRUE(test::spinUntil([&] { return !status.chosen.isEmpty(); }));
    EXPECT_EQ(status.chosen, QList<StatusMenuAction>{StatusMenuAction::togglePause});
    EXPECT_EQ(status.clicks, 2);
}
