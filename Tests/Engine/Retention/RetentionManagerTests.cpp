/*
 * Drives the retention manager with a clock moved by hand and counts the passes that reach a
 * recording store. A pass comes at the start, 5 s after the last change, or when the next expiry
 * date is reached. Store signals, timers and dates all hang on the same fixture, so each test sets
 * up the store, advances the clock and compares the count. The remaining tests check how settings
 * are turned into limits and that a pass hands them on.
 */
#include "Engine/Storage/RetentionManager.h"
#include "Fakes/NullHistoryStore.h"
#include "Support/ManualClock.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <thread>

using namespace vimo;

namespace {

// Records the passes the manager asks for; everything else is inert.
class PassRecordingStore final : public test::NullHistoryStore {
public:
    // Counted on entry to purgeExpired, so a pass that fails is included.
    int passes = 0;
    std::optional<Date> expiry;
    bool failNextPass = false;
    std::function<void()> duringPass;
    struct Call {
        qint64 maxItems;
        std::optional<double> maxAge;
        qint64 maxBytes;
    };
    QList<Call> calls;

    // The order matters: count, then fail if asked to, then run the hook, and only then delete
    // what has expired.
    int purgeExpired(Date now) override {
        ++passes;
        if (failNextPass) {
            // Cleared before the throw, so one pass fails and the next one works again.
            failNextPass = false;
            throw HistoryError("disk I/O error");
        }
        if (duringPass)
            duringPass();
        if (expiry && *expiry <= now) {
            // Cleared before the signal, so a listener that asks for the next expiry in reply
            // finds none, instead of a date that is already due.
            expiry.reset();
            emit didChange(); // the pass's own deletion, on the pass's thread
            return 1;
        }
        return 0;
    }
    std::optional<Date> nextExpiry() override { return expiry; }
    // Notes the limits and deletes nothing; the 0 it returns adds nothing to the result of a pass.
    int enforceRetention(qint64 maxItems, std::optional<double> maxAge, qint64 maxBytes, Date) override {
        calls.append({maxItems, maxAge, maxBytes});
        return 0;
    }
};

// Wall clock that follows the manual clock, so expiry dates and timers agree.
class FollowingDates final : public DateProviding {
public:
    // Keeps a reference, so the clock has to outlive this object.
    explicit FollowingDates(const test::ManualClock& clock) : clock_(clock) {}
    // A fixed start plus the clock's seconds: advancing the clock by 30 moves this date by 30 s as
    // well.
    Date now() const override { return Date{1'700'000'000.0 + clock_.now()}; }

private:
    const test::ManualClock& clock_;
};

// The manager is declared last because it is built from the members above it. Members are
// destroyed in reverse order, so it is also gone before them.
struct RetentionFixture : ::testing::Test {
    test::ManualClock clock;
    PassRecordingStore store;
    test::StaticSettings settings;
    FollowingDates dates{clock};
    // Passes run inline, so the test sees them as soon as the clock fires.
    RetentionManager manager{store, settings, dates, clock, 5.0, [](std::function<void()> f) { f(); }};
};

} // namespace

TEST_F(RetentionFixture, RunsAtStartAndOnceAfterABurstOfChanges) {
    manager.start();
    EXPECT_EQ(store.passes, 1);
    // The changes fall at 0, 1, 2, 3 and 4 s and the loop ends at 5 s. If the first change fixed
    // the time, a pass would already have run by then; each change has to restart the wait, which
    // puts the pass at 9 s.
    for (int i = 0; i < 5; ++i) {
        emit store.didChange();
        clock.advance(1);
    }
    EXPECT_EQ(store.passes, 1);
    clock.advance(3.9);
    EXPECT_EQ(store.passes, 1);
    clock.advance(0.1); // 5 s after the fifth change
    EXPECT_EQ(store.passes, 2);
    clock.advance(60);
    EXPECT_EQ(store.passes, 2);
}

TEST_F(RetentionFixture, ChangeFromAnotherThreadDuringAPassGivesOneRerun) {
    manager.start();
    ASSERT_EQ(store.passes, 1);
    store.duringPass = [&] {
        store.duringPass = nullptr;
        std::thread other([&] { emit store.didChange(); });
        other.join();
    };
    emit store.didChange();
    clock.advance(5);
    EXPECT_EQ(store.passes, 2);
    // The change from the other thread arrived while the second pass was running. It must not be
    // mistaken for the pass's own deletion, which is signalled on the pass's thread, so a third
    // pass follows after the usual 5 s.
    clock.advance(5);
    EXPECT_EQ(store.passes, 3);
    clock.advance(30);
    EXPECT_EQ(store.passes, 3);
}

TEST_F(RetentionFixture, PassRunsWhenTheNextSecretExpiresAndItsOwnDeletionCausesNoRerun) {
    store.expiry = dates.now().adding(30);
    manager.start();
    ASSERT_EQ(store.passes, 1);
    clock.advance(29.9);
    EXPECT_EQ(store.passes, 1);
    clock.advance(0.1);
    EXPECT_EQ(store.passes, 2);
    EXPECT_FALSE(store.expiry);
    // The deletion emitted didChange during the pass. Had that counted as an outside change,
    // another pass would have come 5 s later, well within these 60 s.
    clock.advance(60);
    EXPECT_EQ(store.passes, 2);
}

TEST_F(RetentionFixture, ExpiryInThePastRunsAtOnce) {
    manager.start();
    ASSERT_EQ(store.passes, 1);
    store.expiry = dates.now().adding(-10);
    emit store.didChange(); // re-arms the expiry timer, which is already due
    // The clock has not moved since the signal: an overdue expiry skips the 5 s wait.
    EXPECT_EQ(store.passes, 2);
}

TEST_F(RetentionFixture, AFailedPassIsLoggedAndTheManagerKeepsWorking) {
    QList<QString> logged;
    // The message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static pointer gives it access to the local list.
    static QList<QString>* sink;
    sink = &logged;
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
        if (QString::fromLatin1(ctx.category).endsWith(".Retention"))
            sink->append(msg);
    });
    store.failNextPass = true;
    manager.start();
    // Put back before the checks, because the static pointer refers to a list that ends with this
    // test.
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QList<QString>({"Retention failed: disk I/O error"}));
    emit store.didChange();
    clock.advance(5);
    // Two passes: the failed one at the start and the one this change asked for.
    EXPECT_EQ(store.passes, 2);
}

TEST(RetentionLimitsTest, SettingsBecomeSafeLimits) {
    struct Case {
        const char* name;
        qint64 maxItems;
        std::optional<qint64> maxAgeDays;
        qint64 storageLimitMB;
        qint64 items;
        std::optional<double> age;
        qint64 bytes;
    };
    constexpr qint64 noLimit = std::numeric_limits<qint64>::max();
    // Days become seconds and megabytes become bytes: 7 × 86,400 = 604,800 and 250 × 1,048,576 =
    // 262,144,000. In the overflow row the product would not fit into 64 bits, so the cap must
    // take effect before the multiplication.
    const QList<Case> cases{
        {"defaults", 200, std::nullopt, 250, 200, std::nullopt, 262'144'000},
        {"cap below one", 0, 7, 250, 1, 604'800.0, 262'144'000},
        {"cap above ten thousand", 50'000, std::nullopt, 250, 10'000, std::nullopt, 262'144'000},
        {"zero age is no age limit", 200, 0, 250, 200, std::nullopt, 262'144'000},
        {"negative age is no age limit", 200, -3, 250, 200, std::nullopt, 262'144'000},
        {"zero storage falls back to the default", 200, std::nullopt, 0, 200, std::nullopt, 262'144'000},
        {"negative storage falls back to the default", 200, std::nullopt, -1, 200, std::nullopt, 262'144'000},
        {"storage that would overflow", 200, std::nullopt, noLimit / 2, 200, std::nullopt,
         VimoSettings::kMaxStorageLimitMB * 1'048'576},
        {"huge age is capped", 200, noLimit, 250, 200, double(VimoSettings::kMaxAgeDays * 86'400), 262'144'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VimoSettings s;
        s.maxItems = c.maxItems;
        s.maxAgeDays = c.maxAgeDays;
        s.storageLimitMB = c.storageLimitMB;
        const auto l = RetentionManager::limits(s);
        EXPECT_EQ(l.maxItems, c.items);
        EXPECT_EQ(l.maxAgeSeconds, c.age);
        EXPECT_EQ(l.maxBytes, c.bytes);
    }
}

TEST_F(RetentionFixture, PassHandsTheClampedLimitsToTheStore) {
    settings.value.maxItems = 0;
    settings.value.maxAgeDays = 7;
    // Works without start(). The result is 0 because nothing is due to expire and the store
    // reports no deletions of its own.
    EXPECT_EQ(manager.runNow(), 0);
    ASSERT_EQ(store.calls.size(), 1);
    EXPECT_EQ(store.calls[0].maxItems, 1);
    EXPECT_EQ(store.calls[0].maxAge, 604'800.0);
}
