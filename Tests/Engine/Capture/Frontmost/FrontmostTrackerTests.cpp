/*
 * Checks how the tracker turns activations into a short history of applications, newest first, and
 * how it answers which were in front within the last seconds. Most tests call didActivate()
 * directly and move the fake date by hand; others post through a fake source, which covers
 * subscribing, unsubscribing and delivery from another thread. An application's time in front ends
 * when the next activation comes, so the date has to be set before each call.
 */
#include "Engine/Capture/FrontmostAppTracker.h"

#include <QtConcurrent>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using namespace vimo;

namespace {

class SettableDates final : public DateProviding {
public:
    Date now() const override { return Date{t.load()}; }
    // Atomic because the tracker may read the date on a writer thread while the test thread reads
    // it too.
    std::atomic<double> t{1000.0};
};

// Stands in for the active-window watcher: records subscriptions and delivers activations on demand.
class FakeActivationSource final : public ActiveApplicationSource {
public:
    std::optional<AppRef> currentApplication() override { return std::nullopt; }
    int subscribe(Handler handler) override {
        std::lock_guard lock(mutex);
        // Tokens count up from 1 and are not reused, so a late unsubscribe cannot remove someone
        // else's handler.
        handlers.emplace(next, std::move(handler));
        return next++;
    }
    void unsubscribe(int token) override {
        std::lock_guard lock(mutex);
        handlers.erase(token);
    }
    void post(const std::optional<AppRef>& app) {
        // The lock is held while the handlers run. An unsubscribe from another thread therefore
        // waits until a delivery is over, but a handler must not subscribe or unsubscribe itself,
        // as the mutex is not recursive.
        std::lock_guard lock(mutex);
        for (auto& [t, h] : handlers)
            h(app);
    }
    std::mutex mutex;
    std::map<int, Handler> handlers;
    int next = 1;
};

const AppRef editor{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
const AppRef a{QStringLiteral("a"), QStringLiteral("A")};
const AppRef b{QStringLiteral("b"), QStringLiteral("B")};
const AppRef c{QStringLiteral("c"), QStringLiteral("C")};
const QString own = QStringLiteral("app.vimo.Vimo");

} // namespace

TEST(FrontmostTrackerTest, LaunchSeedsTheHistoryUnlessTheProgramItselfIsInFront) {
    SettableDates dates;
    EXPECT_EQ(FrontmostAppTracker(own, nullptr, editor, dates).frontmostApp(), editor);
    EXPECT_EQ(FrontmostAppTracker(own, nullptr, AppRef{own, QStringLiteral("Vimo")}, dates).frontmostApp(),
              std::nullopt);
    // An application with an empty identifier does not seed the history, even though it has a
    // name.
    EXPECT_EQ(FrontmostAppTracker(own, nullptr, AppRef{QString(), QStringLiteral("x")}, dates).frontmostApp(),
              std::nullopt);
    EXPECT_EQ(FrontmostAppTracker(std::nullopt, nullptr, AppRef{own, QString()}, dates).frontmostApp(),
              (AppRef{own, own}))
        << "no own identifier: nothing is left out; a missing name becomes the identifier";
}

TEST(FrontmostTrackerTest, OwnActivationsAreNotRecordedAndTheHistoryKeepsEight) {
    SettableDates dates;
    FakeActivationSource source;
    FrontmostAppTracker tracker(own, &source, std::nullopt, dates);
    source.post(editor);
    source.post(AppRef{own, QStringLiteral("Vimo settings")});
    EXPECT_EQ(tracker.frontmostApp(), editor);

    // With the editor these make eleven activations for eight places. The editor, "0" and "1" fall
    // out, which leaves "9" down to "2".
    for (int i = 0; i < 10; ++i) {
        dates.t = dates.t + 1;
        tracker.didActivate(AppRef{QString::number(i), QString::number(i)});
    }
    // A window far longer than the test's time span, so only the history limit can shorten the
    // list.
    const QList<AppRef> all = tracker.recentlyFrontmost(1e6);
    ASSERT_EQ(all.size(), FrontmostAppTracker::kHistoryLimit);
    EXPECT_EQ(all.first().bundleID, QStringLiteral("9"));
    EXPECT_EQ(all.last().bundleID, QStringLiteral("2"));
}

TEST(FrontmostTrackerTest, RecentlyFrontmostCoversEveryApplicationInFrontDuringTheWindow) {
    SettableDates dates;
    FrontmostAppTracker tracker(own, nullptr, std::nullopt, dates);
    dates.t = 0;
    tracker.didActivate(a);
    dates.t = 10;
    tracker.didActivate(b);
    dates.t = 11.5;
    tracker.didActivate(c);
    struct Case {
        double now, within;
        QList<AppRef> expected;
    };
    const Case cases[] = {
        {12, 2.5, {c, b, a}},                                      // A was in front until 10, inside [9.5, 12]
        {12, 1.0, {c, b}},                                         // B until 11.5, inside [11, 12]; A ended before
        {12, 0.4, {c}},       {15, 2.5, {c}}, {13.9, 2.4, {c, b}}, // an end exactly at the cut-off still counts
    };
    // The cut-off is now minus within: for 12 and 0.4 it is 11.6, just after B ended. For 15 and
    // 2.5 it is 12.5, later than every activation, yet C counts because it is still in front.
    for (const Case& k : cases) {
        dates.t = k.now;
        EXPECT_EQ(tracker.recentlyFrontmost(k.within), k.expected) << k.now << " " << k.within;
    }
}

TEST(FrontmostTrackerTest, DuplicatesAndAppsWithoutIdentifier) {
    SettableDates dates;
    FrontmostAppTracker tracker(own, nullptr, std::nullopt, dates);
    tracker.didActivate(a);
    tracker.didActivate(b);
    tracker.didActivate(a);
    // A is listed once, at its latest place, although it was activated twice.
    EXPECT_EQ(tracker.recentlyFrontmost(2.5), (QList<AppRef>{a, b}));

    dates.t = dates.t + 1;
    // Nothing identifiable is in front now. That ends A's time at 1001 without adding an entry, so
    // A and B stay in the recent list.
    tracker.didActivate(std::nullopt);
    EXPECT_EQ(tracker.frontmostApp(), std::nullopt);
    EXPECT_EQ(tracker.recentlyFrontmost(2.5), (QList<AppRef>{a, b}));
    // Same identifier, other name: a different reference.
    dates.t = dates.t + 1;
    tracker.didActivate(AppRef{QStringLiteral("a"), QStringLiteral("A (renamed)")});
    // The date is 1002 and the cut-off 1001.5. The old A ended at 1001 and is out; with 2.5
    // seconds the cut-off is 999.5 and both names of A count beside B.
    EXPECT_EQ(tracker.recentlyFrontmost(0.5).size(), 1);
    EXPECT_EQ(tracker.recentlyFrontmost(2.5).size(), 3);
}

TEST(FrontmostTrackerTest, DestroyingTheTrackerUnsubscribes) {
    SettableDates dates;
    FakeActivationSource source;
    {
        FrontmostAppTracker tracker(own, &source, std::nullopt, dates);
        EXPECT_EQ(source.handlers.size(), 1u);
    }
    EXPECT_TRUE(source.handlers.empty());
    source.post(a); // would touch a destroyed tracker if still subscribed
}

TEST(FrontmostTrackerTest, ActivationsFromAnotherThreadWhileReading) {
    SettableDates dates;
    FakeActivationSource source;
    FrontmostAppTracker tracker(own, &source, std::nullopt, dates);
    QFuture<void> writer = QtConcurrent::run([&] {
        // The last round has i = 1999, which is odd, so A is in front at the end.
        for (int i = 0; i < 2000; ++i)
            source.post(i % 2 ? a : b);
    });
    while (!writer.isFinished()) {
        const QList<AppRef> recent = tracker.recentlyFrontmost(10);
        // The date never moves, so all activations lie inside the window. Only the merging of
        // repeated applications keeps the list at two.
        EXPECT_LE(recent.size(), 2);
        (void)tracker.frontmostApp();
    }
    writer.waitForFinished();
    EXPECT_EQ(tracker.frontmostApp(), a);
}
