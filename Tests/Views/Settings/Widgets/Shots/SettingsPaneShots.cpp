// Draws the settings window's History and Advanced panes and their sheets in light and dark as PNG files, each
// sheet over the window it belongs to, centred under the title as the window manager shows it (a tool, not a
// test). Usage: settings_pane_shots <folder>; `make screenshots` runs it with the others.
#include "BelorUpdater/StubUpdaterService.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "Fakes/SettingsPaneFakes.h"
#include "ShotWriter.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Views/Settings/Widgets/HistorySettingsView.h"
#include "Views/Settings/Widgets/SettingsConfirmationView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace vimo;

namespace {

struct Rig : test::SettingsWindowFakes {
    std::unique_ptr<SettingsWindow> window;

    Rig() { history.set({1234, 56, 12, 187 * 1'048'576}); }
    SettingsWindow& open(SettingsSection section) {
        window = std::make_unique<SettingsWindow>(dependencies(), section);
        window->show();
        settle();
        return *window;
    }
    void click(const char* name) {
        QTest::mouseClick(window->findChild<QWidget*>(QString::fromLatin1(name)), Qt::LeftButton);
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The window with the sheet that is open over it, if any.
    QImage shot() const {
        QImage image = window->grab().toImage();
        for (QDialog* sheet : window->findChildren<QDialog*>()) {
            if (!sheet->isVisible())
                continue;
            const QImage drawn = sheet->grab().toImage();
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(0, 0, 0, 60));
            p.drawImage(QPoint((image.width() - drawn.width()) / 2, 40), drawn);
        }
        return image;
    }
};

} // namespace

int main(int argc, char** argv) {
    return runShots(argc, argv, QStringLiteral("settings"), [](ShotWriter& out) {
        {
            Rig rig;
            rig.store.update([](VimoSettings& s) { s.maxItems = 300; });
            rig.open(SettingsSection::history);
            out.save(rig.shot(), "history");
            rig.click("settings.history.clear");
            out.save(rig.shot(), "history-clear-sheet");
            rig.history.clearFailure = QStringLiteral("database or disk is full");
            rig.click("settings.confirm.clearHistory.confirm");
            test::spinUntil([&] {
                return !rig.window->findChild<HistorySettingsView*>()->isHidden() &&
                       rig.window->findChild<QWidget*>("settings.history.clearError")->isVisible();
            });
            Rig::settle();
            out.save(rig.shot(), "history-clear-failed");
        }
        {
            Rig rig;
            rig.open(SettingsSection::advanced);
            rig.click("settings.advanced.openSystemSettings");
            out.save(rig.shot(), "advanced");
            rig.click("settings.advanced.reset");
            out.save(rig.shot(), "advanced-reset-sheet");
        }
        {
            Rig rig;
            rig.probes.trusted = false;
            rig.probes.setKVMApps({"Barrier", "Deskflow", "Input Leap"});
            rig.store.update([](VimoSettings& s) { s.echoWindowSeconds = 7; });
            rig.open(SettingsSection::advanced);
            out.save(rig.shot(), "advanced-untrusted");
        }
    });
}
