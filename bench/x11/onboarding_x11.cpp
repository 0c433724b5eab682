// First-run window timings on a real X server, with the real permission probes:
// - opening: from building the window and its model, as the router does, to the end of its first paint;
// - one poll of the Permissions step: both permissions read afresh (the Accessibility read opens an X connection).
// Run: scripts/with-xvfb build/bench/bench_onboarding_x11 [rounds]
#include "Fakes/FakeUserDefaults.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Platform/X11/SystemPasteboardPrivacy.h"
#include "Protocols/AppServices.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/Onboarding/Logic/OnboardingViewModel.h"
#include "Views/Onboarding/Widgets/OnboardingWindow.h"
#include "Views/Onboarding/Widgets/OnboardingWindowHost.h"

#include "TimingReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace vimo;
using bench::report;

namespace {

struct NoRouting final : AppRouting {
    void openSettings(std::optional<SettingsSection>) override {}
    void openOnboarding() override {}
    void openPasteboardPrivacySettings() override {}
    void requestAccessibility() override {}
};

struct StoredHotkey final : HotkeyStoring {
    std::optional<BelorShortcut> shortcut() const override {
        return BelorShortcut{
            8, BelorShortcut::Modifiers(BelorShortcut::Modifiers::shiftRaw | BelorShortcut::Modifiers::commandRaw)};
    }
    void setShortcut(std::optional<BelorShortcut>) override {}
    void setPaused(bool) override {}
};

// Notes when the window's first paint has run.
struct FirstPaint final : QObject {
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            static_cast<QWidget*>(watched)->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, e); // the paint itself, then the note
            painted = true;
            return true;
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    AccessibilityPermission accessibility;
    if (!AccessibilityPermission::missingRequirements().isEmpty())
        std::fprintf(stderr, "the display lacks: %s\n",
                     qPrintable(AccessibilityPermission::missingRequirements().join(", ")));
    SystemPasteboardPrivacy privacy;
    SettingsStore settings(std::make_shared<test::FakeUserDefaults>());
    NoRouting router;
    auto hotkeys = std::make_shared<StoredHotkey>();

    QList<double> open, openWarm;
    for (int round = 0; round <= rounds; ++round) {
        OnboardingWindowHost::Dependencies d;
        d.accessibility = &accessibility;
        d.pasteboardPrivacy = &privacy;
        d.settings = &settings;
        d.router = &router;
        d.clock = &SystemClock::shared();
        d.hotkeys = hotkeys;
        FirstPaint paint;
        QElapsedTimer t;
        t.start();
        auto host = std::make_unique<OnboardingWindowHost>(std::move(d), [] {});
        host->window()->installEventFilter(&paint);
        host->bringToFront();
        if (!test::spinUntil([&] { return paint.painted; })) {
            std::fprintf(stderr, "the window was never painted\n");
            return 1;
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        (round == 0 ? open : openWarm).append(ms); // the first opening also loads fonts and styles
        host->close();
        host.reset();
        QCoreApplication::processEvents();
    }
    report("open to first paint, first in the process", open, 0.95);
    report("open to first paint, later", openWarm, 0.95);

    OnboardingViewModel model(accessibility, privacy, settings, router, SystemClock::shared(), [] {});
    QList<double> poll;
    for (int round = 0; round < std::max(rounds, 200); ++round) {
        QElapsedTimer t;
        t.start();
        model.refreshPermissions();
        poll.append(double(t.nsecsElapsed()) / 1e6);
    }
    report("one poll of the Permissions step", poll, 0.95);
    std::printf("Accessibility granted: %s\n", model.accessibilityGranted() ? "yes" : "no");
    return 0;
}
