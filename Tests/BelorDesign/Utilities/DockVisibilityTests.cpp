/*
 * Checks how switching between the regular and accessory policy sets taskbar hints on windows and
 * brings them back afterwards. The fixture replaces the dock's outside dependencies with recorders
 * and plain fields: hints and delayed restores are collected, while the active state and the key
 * window are set by the test. A switch made while the application is active schedules a restore,
 * which runs when the test calls the held task. Tests clear the recorded hints after showing their
 * windows, because showing one records a hint too.
 */
#include "BelorDesign/Utilities/BelorDockVisibility.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;

namespace {

// The 0.2 s restore is held here until the test runs it.
struct HeldTask {
    // Starts at -1, which no real delay can be, so an unset entry is easy to tell apart.
    double seconds = -1;
    std::function<void()> task;
};

// The callbacks capture this, so a fixture must stay where it was built. Tests declare it before
// their windows, which are then destroyed while the recorders still exist.
struct Fixture {
    BelorDockVisibility dock;
    QList<std::pair<QWidget*, bool>> hints;
    QList<HeldTask> scheduled;
    bool active = true;
    QWidget* key = nullptr;
    QList<QWidget*> raised;

    Fixture() {
        dock.setHintApplier([this](QWidget* w, bool skip) { hints.append({w, skip}); });
        dock.setScheduler([this](double s, QObject*, std::function<void()> t) { scheduled.append({s, std::move(t)}); });
        dock.setIsActiveSource([this] { return active; });
        dock.setKeyWindowSource([this] { return key; });
    }
};

std::unique_ptr<QWidget> window(const QString& name) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(name);
    w->resize(100, 100);
    w->show();
    return w;
}

} // namespace

TEST(DockVisibilityTest, SameVisibilityAgainChangesNothing) {
    Fixture f;
    auto a = window("a");
    f.hints.clear();
    f.dock.setDockVisibility(true); // regular already
    EXPECT_TRUE(f.hints.isEmpty());
    EXPECT_TRUE(f.scheduled.isEmpty());
    EXPECT_EQ(f.dock.activationPolicy(), BelorActivationPolicy::regular);
}

TEST(DockVisibilityTest, SwitchingWhileInactiveOnlyChangesTheHint) {
    Fixture f;
    auto a = window("a");
    f.active = false;
    f.hints.clear();
    f.dock.setDockVisibility(false);
    EXPECT_EQ(f.dock.activationPolicy(), BelorActivationPolicy::accessory);
    // The flag in the pair means skip the taskbar, so hiding from the dock records true.
    EXPECT_TRUE(f.hints.contains(std::pair<QWidget*, bool>(a.get(), true)));
    EXPECT_TRUE(f.scheduled.isEmpty());
}

TEST(DockVisibilityTest, SwitchingWhileActiveBringsTheWindowsBackAndKeepsTheKeyWindow) {
    Fixture f;
    auto settings = window("settings");
    auto behind = window("behind");
    // The key window is the one created first. If the restore simply activated the last window it
    // collected, behind would end up active instead.
    f.key = settings.get();
    f.dock.setDockVisibility(false);
    ASSERT_EQ(f.scheduled.size(), 1);
    EXPECT_DOUBLE_EQ(f.scheduled.first().seconds, BelorDockVisibility::kRestoreDelay);
    f.scheduled.first().task();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), settings.get());
    EXPECT_TRUE(behind->isVisible());
}

TEST(DockVisibilityTest, AKeyWindowThatCannotBeMainGivesWayToTheLastCollectedWindow) {
    Fixture f;
    auto first = window("first");
    auto last = window("last");
    auto palette = std::make_unique<QWidget>(nullptr, Qt::Tool);
    palette->show();
    EXPECT_FALSE(BelorDockVisibility::canBecomeMain(palette.get()));
    // The palette is a tool window and cannot become main, so the restore has to choose another
    // window although this one is reported as key.
    f.key = palette.get();
    f.dock.setDockVisibility(false);
    ASSERT_EQ(f.scheduled.size(), 1);
    f.scheduled.first().task();
    QApplication::processEvents();
    // Top-level order is creation order here, so "last" is the last one collected.
    EXPECT_EQ(QApplication::activeWindow(), last.get());
}

TEST(DockVisibilityTest, AWindowClosedDuringTheDelayStaysClosed) {
    Fixture f;
    auto kept = window("kept");
    auto closed = window("closed");
    f.key = closed.get();
    f.dock.setDockVisibility(false);
    ASSERT_EQ(f.scheduled.size(), 1);
    // The window is closed but still exists and is still reported as key, so the restore must
    // notice that it is hidden and neither show nor activate it.
    closed->close();
    auto gone = window("gone");
    f.dock.setDockVisibility(true); // a second switch within the delay schedules its own restore
    ASSERT_EQ(f.scheduled.size(), 2);
    // This window was open at the second switch and is destroyed before the tasks run, so the
    // restore must not follow a stale pointer to it.
    gone.reset();
    for (const HeldTask& t : f.scheduled)
        t.task();
    QApplication::processEvents();
    EXPECT_FALSE(closed->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), kept.get());
}

TEST(DockVisibilityTest, WindowsShownLaterCarryTheCurrentHint) {
    Fixture f;
    f.dock.setActivationPolicy(BelorActivationPolicy::accessory);
    f.hints.clear();
    auto later = window("later");
    // A dialog is included to show that the hint reaches other kinds of top-level window as well
    // as a plain widget.
    auto dialog = std::make_unique<QDialog>();
    dialog->show();
    EXPECT_TRUE(f.hints.contains(std::pair<QWidget*, bool>(later.get(), true)));
    EXPECT_TRUE(f.hints.contains(std::pair<QWidget*, bool>(dialog.get(), true)));
    f.hints.clear();
    f.dock.setActivationPolicy(BelorActivationPolicy::regular);
    EXPECT_TRUE(f.hints.contains(std::pair<QWidget*, bool>(later.get(), false)));
}

TEST(DockVisibilityTest, AWindowKeptOutOfTheTaskbarStaysOutUnderEitherPolicy) {
    Fixture f;
    f.dock.setActivationPolicy(BelorActivationPolicy::regular);
    auto panel = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // Marked before it is shown, so the very first hint already says skip, although the policy is
    // regular at that point.
    BelorDockVisibility::keepOutOfTaskbar(panel.get());
    auto plain = window("plain");
    f.hints.clear();
    panel->show();
    EXPECT_EQ(f.hints, (QList<std::pair<QWidget*, bool>>{{panel.get(), true}}));
    // The policy is regular before the loop, so going to accessory first makes both passes real
    // switches.
    for (const auto policy : {BelorActivationPolicy::accessory, BelorActivationPolicy::regular}) {
        f.hints.clear();
        f.dock.setActivationPolicy(policy);
        EXPECT_TRUE(f.hints.contains(std::pair<QWidget*, bool>(panel.get(), true)));
        EXPECT_TRUE(
            f.hints.contains(std::pair<QWidget*, bool>(plain.get(), policy == BelorActivationPolicy::accessory)));
    }
}
