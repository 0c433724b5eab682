// Draws the settings window's History and Advanced panes and their sheets in light and dark as PNG files, each
// sheet over the window it belongs to, centred under the title as the window manager shows it (a tool, not a
// test). Usage: settings_pane_shots <folder>
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Tokens/Typography.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "Fakes/SettingsPaneFakes.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Views/Settings/Widgets/HistorySettingsView.h"
#include "Views/Settings/Widgets/SettingsConfirmationView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <cstdio>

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_pane_shots <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    Belor::registerFonts();
    BelorMotion::setAnimationsEnabled(false);
    int written = 0;
    auto save = [&](const QImage& image, const QString& path) {
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        ++written;
    };
    for (const bool dark : {false, true}) {
        BelorAppearance::shared().setOverride(dark);
        const QString suffix = dark ? "-dark.png" : "-light.png";
        {
            Rig rig;
            rig.store.update([](VimoSettings& s) { s.maxItems = 300; });
            rig.open(SettingsSection::history);
            save(rig.shot(), out.filePath("history" + suffix));
            rig.click("settings.history.clear");
            save(rig.shot(), out.filePath("history-clear-sheet" + suffix));
            rig.history.clearFailure = QStringLiteral("database or disk is full");
            rig.click("settings.confirm.clearHistory.confirm");
            test::spinUntil([&] {
                return !rig.window->findChild<HistorySettingsView*>()->isHidden() &&
                       rig.window->findChild<QWidget*>("settings.history.clearError")->isVisible();
            });
            Rig::settle();
            save(rig.shot(), out.filePath("history-clear-failed" + suffix));
        }
        {
            Rig rig;
            rig.open(SettingsSection::advanced);
            rig.click("settings.advanced.openSystemSettings");
            save(rig.shot(), out.filePath("advanced" + suffix));
            rig.click("settings.advanced.reset");
            save(rig.shot(), out.filePath("advanced-reset-sheet" + suffix));
        }
        {
            Rig rig;
            rig.probes.trusted = false;
            rig.probes.kvmApps = {"Barrier", "Deskflow", "Input Leap"};
            rig.store.update([](VimoSettings& s) { s.echoWindowSeconds = 7; });
            rig.open(SettingsSection::advanced);
            save(rig.shot(), out.filePath("advanced-untrusted" + suffix));
        }
    }
    std::printf("%d images in %s\n", written, qPrintable(out.absolutePath()));
    return 0;
}
