// The program's delegate in this process, on the test's own X server: the panel it builds, with its views in
// place, and where the menu-bar placement puts it with and without a rectangle from the tray.
#include "AppDelegate.h"
#include "CompositionRoot.h"
#include "Fakes/FakeStatusTray.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Support/ManualClock.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelListView.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Panel/Widgets/PanelWindow.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// A delegate launched with its first run done and the panel under the status item, in a tray the test drives.
struct MenuBarDelegate {
    test::ManualClock clock;
    test::FakeStatusTray* tray = new test::FakeStatusTray;
    std::unique_ptr<AppDelegate> delegate;

    explicit MenuBarDelegate(QRect trayRect) {
        tray->rect = trayRect;
        FileUserDefaults defaults;
        VimoSettings settings;
        settings.hasCompletedOnboarding = true;
        settings.panelPosition = PanelPosition::menuBar;
        defaults.setData(QString::fromLatin1(SettingsStore::kSettingsKey), settings.toJson());
        CompositionRoot::Options root;
        root.clock = &clock;
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Options{root, {}, [t = tray] { return std::unique_ptr<StatusTrayBackend>(t); }});
        delegate->applicationDidFinishLaunching();
    }
    ~MenuBarDelegate() { delegate->applicationWillTerminate(); }
    PanelController& panel() { return *delegate->panelController(); }
};

} // namespace

TEST(PanelShellTest, TheMenuBarPlacementGoesUnderTheTraysIconAndFallsBackWithoutOne) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect trayRect; // empty: the tray tells no place
        QPoint origin;
    } cases[] = {
        {"under the icon", QRect(1500, 4, 24, 24), QPoint(1512 - 320, 4 + 24 + 8)},
        {"kept on the screen", QRect(area.right() - 30, 0, 24, 24), QPoint(area.right() + 1 - 640, 32)},
        {"no rectangle", QRect(), QPoint(area.center().x() + 1 - 320, area.top() + 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarDelegate d(c.trayRect);
        EXPECT_EQ(d.panel().origin().toPoint(), c.origin);
        d.delegate->togglePanel();
        ASSERT_TRUE(test::spinUntil([&] { return d.panel().isVisible(); }));
        EXPECT_EQ(d.panel().window()->pos(), c.origin);
    }
}

TEST(PanelShellTest, TheProgramsPanelHoldsItsRealViewsAndTheStatusMenuOpensIt) {
    MenuBarDelegate d{QRect()};
    PanelView* view = d.panel().view();
    EXPECT_TRUE(qobject_cast<PanelListView*>(view->listView()));
    for (const char* name : {"panel.preview", "panel.empty", "panel.quicklook", "panel.banner"})
        EXPECT_TRUE(view->findChild<QWidget*>(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(view->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^panel\\.placeholder\\."))).isEmpty());

    d.tray->click(StatusTrayBackend::Activation::context);
    d.tray->choose(StatusMenuAction::openPanel);
    EXPECT_TRUE(test::spinUntil([&] { return d.panel().isVisible(); })) << "Open Vimo shows the panel";
    d.tray->choose(StatusMenuAction::openPanel);
    EXPECT_TRUE(d.panel().isVisible()) << "and leaves a shown one shown";
}
