// Opening the settings window at each section until its pane has painted, as the router opens it: the window and
// its pane models built from the dependencies, shown, centred and raised. A timed program, not a benchmark loop:
// the first opening of the process (fonts, style, the first window) is reported apart from the warm ones. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise; under scripts/with-xvfb set QT_QPA_PLATFORM=xcb to include the
// X server and the window manager.
#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Utilities/LaunchAtLogin.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace vimo;

namespace {

constexpr int kRuns = 30;

// The registry's "togglePanel" without an X server: what the General pane reads when it is built.
class DefaultHotkey final : public HotkeyStoring {
public:
    std::optional<BelorShortcut> shortcut() const override { return PanelHotkey::defaultShortcut; }
    void setShortcut(std::optional<BelorShortcut>) override {}
    void setPaused(bool) override {}
};

// Sees the first paint of anything inside the window's pane: Qt sends no paint event to a plain container.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* pane) : pane_(pane) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == pane_ || pane_->isAncestorOf(w))
                painted = true;
        }
        return false;
    }

private:
    QWidget* pane_;
};

double openOnce(const SettingsDependencies& deps, SettingsSection section) {
    QElapsedTimer t;
    t.start();
    auto window = std::make_unique<SettingsWindow>(deps, section);
    PaintWatch watch(window->pane());
    window->bringToFront();
    while (!watch.painted && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = t.nsecsElapsed() / 1e6;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

double percentile(QList<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min<qsizetype>(v.size() - 1, qsizetype(p * (v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    Belor::registerFonts();

    SettingsStore store(std::make_shared<FileUserDefaults>());
    LaunchAtLogin login;
    StubUpdaterService updater;
    SettingsDependencies deps;
    deps.settings = &store;
    deps.loginItem = &login;
    deps.updater = &updater;
    deps.makeHotkeyStore = [] { return std::make_shared<DefaultHotkey>(); };

    std::printf("settings window, open to first paint of the pane (%s), %d warm runs per section, ms\n",
                qPrintable(QGuiApplication::platformName()), kRuns);
    std::printf("first opening of the process (General): %.1f\n", openOnce(deps, SettingsSection::general));
    std::printf("%-10s %8s %8s %8s\n", "section", "median", "p95", "max");
    for (SettingsSection section : allSettingsSections()) {
        QList<double> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.append(openOnce(deps, section));
        std::printf("%-10s %8.2f %8.2f %8.2f\n", qPrintable(rawValue(section)), percentile(runs, 0.5),
                    percentile(runs, 0.95), *std::max_element(runs.begin(), runs.end()));
    }
    return 0;
}
