// The first-run window in this process, on the test's own X server: the delegate opens it at the first launch and
// completes through it, and every step is drawn in the light and the dark appearance with nothing cut off,
// overlapping or too faint. With VIMO_SCREENSHOT_DIR set, each step is also saved there as a PNG.
#include "../Views/Onboarding/OnboardingFixture.h"
#include "AppDelegate.h"
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Tokens/BelorTint.h"
#include "BelorDesign/Views/BelorOnboardingShell.h"
#include "BelorDesign/Views/BelorPermissionRow.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "CompositionRoot.h"
#include "Fakes/SwitchableAccessibility.h"
#include "Store/SettingsStore.h"
#include "Support/ManualClock.h"
#include "Views/Onboarding/Widgets/OnboardingWindow.h"
#include "Views/Onboarding/Widgets/ProtectedAppCell.h"
#include "Views/Panel/Widgets/VimoGlyphView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

namespace vimo {
namespace {

// Turns animations off for as long as the object lives, so that geometry and colours are measured
// at rest. The destructor switches them on whatever the setting was before, so two of these must
// not be nested: the inner one would end the quiet early.
struct Animations {
    Animations() { BelorMotion::setAnimationsEnabled(false); }
    ~Animations() { BelorMotion::setAnimationsEnabled(true); }
};

// An event handled in one pass may queue another, so several passes are made. The count is fixed,
// so a window that keeps posting events cannot hang the test.
void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << w;
    return out;
}

// Hidden windows count too, unlike in shownWindows(), so nullptr means that the window object is
// gone and not merely closed.
OnboardingWindow* firstRunWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<OnboardingWindow*>(w))
            return window;
    return nullptr;
}

// Each launch in this program is a first launch: the settings of the one before are gone.
struct FirstLaunch : ::testing::Test {
    // Declared first and so destroyed last: animations stay off while the delegate goes away.
    Animations still;
    // The delegate's options hold a plain pointer to this clock, so it has to stay declared before
    // the delegate and outlive it.
    test::ManualClock clock;
    // Shared with the accessibility object that the factory below makes. Storing true here is how
    // a test grants the permission while the program runs.
    std::shared_ptr<std::atomic<bool>> trusted = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<AppDelegate> delegate;

    void SetUp() override {
        // Must come before the delegate is built, or a completed first run saved by an earlier
        // test could be read back and no window would open.
        QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/app.vimo.Vimo/" + SettingsStore::kSettingsKey);
        CompositionRoot::Options options;
        options.clock = &clock;
        options.makeAccessibility = [t = trusted] { return std::make_unique<test::SwitchableAccessibility>(t); };
        // The arguments ask for the panel as well, yet the first test expects the first-run window
        // alone.
        delegate = std::make_unique<AppDelegate>(AppDelegate::Options{options, {"vimo", "--open-panel"}});
        delegate->applicationDidFinishLaunching();
    }
    void TearDown() override {
        // The delegate goes before the events are drained, so whatever its end posts is handled
        // now and not in the middle of the next test.
        delegate.reset();
        drain();
    }
};

TEST_F(FirstLaunch, OpensOnlyTheFirstRunWindowAndCompletingInstallsTheTapAtOnce) {
    OnboardingWindow* window = firstRunWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shownWindows(), QList<QWidget*>{window});
    EXPECT_EQ(window->windowTitle(), "Welcome to Vimo");
    EXPECT_EQ(window->size(), QSize(540, 500));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "the window manager did not activate the window";
    EXPECT_FALSE(delegate->root()->isEventTapInstalled());

    // Granted while the window is up; finishing installs the tap without waiting for the next periodic check.
    trusted->store(true);
    // Four clicks lead from step 0 to step 4 and the fifth completes. No events are drained in
    // between, so each click has to take effect at once.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(window->shell()->forwardButton(), Qt::LeftButton);
    EXPECT_TRUE(delegate->root()->isEventTapInstalled());
    EXPECT_TRUE(delegate->root()->settings().snapshot().hasCompletedOnboarding);
    // Nothing in this test advances the manual clock, so the tap found above came from completing
    // and not from a timed check.
    EXPECT_EQ(clock.pendingCount() > 0, true); // the periodic check is still only scheduled
    // `window` must not be used past this point, as the next line expects it to be destroyed.
    drain();
    EXPECT_EQ(firstRunWindow(), nullptr) << "the completed window is let go";
    EXPECT_TRUE(shownWindows().isEmpty());
}

TEST_F(FirstLaunch, ClosingTheWindowLeavesTheFirstRunIncompleteAndTheNextOpeningBuildsItAgain) {
    OnboardingWindow* window = firstRunWindow();
    ASSERT_NE(window, nullptr);
    // Leaves step 0 first, so that the check at the end can tell a fresh start from a resumed one.
    QTest::mouseClick(window->shell()->forwardButton(), Qt::LeftButton);
    window->close();
    drain();
    EXPECT_FALSE(delegate->root()->settings().snapshot().hasCompletedOnboarding);
    EXPECT_TRUE(shownWindows().isEmpty());
    EXPECT_FALSE(delegate->hasTerminated());

    delegate->openOnboarding();
    drain();
    OnboardingWindow* again = firstRunWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->shell()->state().currentStep, 0);
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a page shows that must not be cut off or overlap: texts, buttons, symbols, tiles and the recorder.
bool isShownPart(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QPushButton*>(w) ||
           qobject_cast<const BelorSymbolView*>(w) || qobject_cast<const VimoGlyphView*>(w) ||
           qobject_cast<const ProtectedAppCell*>(w) || qobject_cast<const BelorShortcutRecorder*>(w);
}

// A widget counts as within itself.
bool within(const QWidget* w, const QWidget* ancestor) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

// The faults a reviewer looks for in a screenshot, found in the window's own geometry.
QStringList layoutFaults(QWidget* window) {
    QStringList faults;
    QList<QWidget*> parts;
    // Pages of other steps are hidden inside the window and drop out here. A recorder's direct
    // children are left out because the recorder itself stands for them.
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisibleTo(window) && isShownPart(w) && !qobject_cast<BelorShortcutRecorder*>(w->parentWidget()))
            parts << w;
    const QRect frame = window->rect();
    // Texts lie on the window's surface or on a card or row drawn a step lighter or darker: both must read.
    const QColor surface = window->palette().color(QPalette::Window);
    // Resolved on each call, since the value depends on the appearance in force.
    const QColor card = BelorColors::surfaceSecondary().resolved();
    // Takes the worse of the two backgrounds, so a text does not need to be matched to the one it
    // really lies on.
    const auto faint = [&](const QColor& text) { return std::min(contrast(text, surface), contrast(text, card)); };
    for (QWidget* w : parts) {
        // Mapped into the window's coordinates, the same ones `frame` uses, because a widget's own
        // position is relative to its parent.
        const QRect r(w->mapTo(window, QPoint()), w->size());
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (!frame.contains(r))
            faults << name + " leaves the window";
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString what = "\"" + label->text().left(30) + "\"";
            // A wrapping label has its width given and can only run out of height; one that does
            // not wrap can be cut in either direction.
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->sizeHint().width() <= label->width() &&
                                                      label->sizeHint().height() <= label->height();
            if (!fits)
                faults << what + " is cut off";
            const double ratio = faint(label->palette().color(QPalette::WindowText));
            // An empty label shows nothing, so its colour is not judged.
            if (!label->text().isEmpty() && ratio < 4.5)
                faults << what + QStringLiteral(" has contrast %1").arg(ratio, 0, 'f', 2);
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (button->sizeHint().width() > button->width())
                faults << button->text() + " is cut off";
            // Flat buttons draw their text on whatever lies behind them.
            if (button->isFlat() && faint(button->palette().color(QPalette::ButtonText)) < 4.5)
                faults << button->text() + QStringLiteral(" has contrast %1")
                                               .arg(faint(button->palette().color(QPalette::ButtonText)), 0, 'f', 2);
        }
    }
    // Starting j after i visits each pair once, so an overlap is reported once.
    for (int i = 0; i < parts.size(); ++i)
        for (int j = i + 1; j < parts.size(); ++j) {
            // A part inside another covers the same pixels by design, such as a label in a cell.
            if (within(parts[i], parts[j]) || within(parts[j], parts[i]))
                continue;
            const QRect a(parts[i]->mapTo(window, QPoint()), parts[i]->size());
            const QRect b(parts[j]->mapTo(window, QPoint()), parts[j]->size());
            // Touching edges are no overlap: a part 100 wide at x = 0 ends at pixel 99 and does
            // not intersect one that starts at 100.
            if (a.intersects(b))
                faults << QStringLiteral("%1 overlaps %2")
                              .arg(QString::fromLatin1(parts[i]->metaObject()->className()),
                                   QString::fromLatin1(parts[j]->metaObject()->className()));
        }
    // A scroll bar with a maximum above 0 means that the content is taller than the area showing
    // it.
    for (QScrollArea* area : window->findChildren<QScrollArea*>())
        if (area->isVisibleTo(window) && area->verticalScrollBar()->maximum() > 0)
            faults << "the page scrolls: its content does not fit";
    return faults;
}

TEST(OnboardingScreens, EveryStepFitsAndReadsInLightAndDark) {
    Animations still;
    const QString shots = qEnvironmentVariable("VIMO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QDir().mkpath(shots);
    for (const bool dark : {false, true}) {
        // Set before the window is built, so that it takes its colours from this appearance from
        // the start.
        BelorAppearance::shared().setOverride(dark);
        test::OnboardingParts parts;
        const auto model = parts.makeModel();
        auto hotkeys = std::make_shared<test::FakeHotkeyStore>();
        OnboardingWindow window(*model, hotkeys, [] { return false; });
        // The same size the delegate's window has in the launch test, so the layout judged here is
        // the one the user gets.
        window.setFixedSize(540, 500);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int step = 0; step < 5; ++step) {
            // Lets the page reached by the last click be laid out before its geometry is read.
            drain();
            const QString where = QStringLiteral("step %1, %2").arg(step).arg(dark ? "dark" : "light");
            const QStringList faults = layoutFaults(&window);
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ": " << faults.join("; ").toStdString();
            QPushButton* forward = window.shell()->forwardButton();
            // layoutFaults() checks text colour only on flat buttons, so the forward button's text
            // is measured here against its own tint, with a lower limit than for body text.
            EXPECT_GE(contrast(belorOnTint(forward), belorTint(forward)), 3.0) << where.toStdString();
            if (!shots.isEmpty())
                window.grab().save(
                    QStringLiteral("%1/onboarding-%2-%3.png").arg(shots).arg(step).arg(dark ? "dark" : "light"));
            // The last step is not clicked, as a fifth click would complete the first run.
            if (step < 4)
                QTest::mouseClick(forward, Qt::LeftButton);
        }
    }
    // The override is shared by the whole process; without this, later tests would run in the dark
    // appearance.
    BelorAppearance::shared().setOverride(std::nullopt);
}

} // namespace
} // namespace vimo
