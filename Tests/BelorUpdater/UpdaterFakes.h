/*
 * Builds a StandardUpdaterService with its real adapter between two fakes, a defaults store and an
 * update framework. Calls going down are recorded as strings in the fake framework; callbacks
 * going up are played by the test through the framework's delegate and reach the service through
 * the adapter. Public fields inject failures and set the clock. Events arrive through the event
 * loop, so a test attaches a log with listen() and then calls drainEvents().
 */
#pragma once

#include "BelorUpdater/Backend/StandardUpdaterService.h"
#include "BelorUpdater/Backend/UpdateFramework.h"
#include "BelorUpdater/Backend/UpdaterControllerAdapter.h"
#include "BelorUpdater/Public/UpdaterDefaults.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>

namespace vimo::test {

// In-memory defaults; single keys can be made unreadable and every write can be refused.
class FakeUpdaterDefaults final : public UpdaterDefaults {
public:
    // Three outcomes: a value, nullopt for an absent key, or an exception for an unreadable one.
    // The unreadable set is looked at first, so a key that has a value can still fail.
    std::optional<QByteArray> data(const QString& key) const override {
        if (unreadable.contains(key))
            throw UpdaterDefaultsError("\"" + key.toStdString() + "\": permission denied");
        const auto it = values.constFind(key);
        // The explicit optional gives both branches a common type.
        return it == values.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    // A refused write throws before anything changes, so the old value stays and writes lists
    // successful writes alone.
    void setData(const QString& key, const QByteArray& value) override {
        if (failWrites)
            throw UpdaterDefaultsError("\"" + key.toStdString() + "\": no space left on device");
        values.insert(key, value);
        writes.append(key);
    }

    QHash<QString, QByteArray> values;
    QSet<QString> unreadable;
    bool failWrites = false;
    QStringList writes;
};

// A framework that notes every call it gets, in order, and lets the test play its delegate's callbacks.
class FakeUpdateFramework final : public UpdateFramework {
public:
    // Keeps a reference, so the delegate must outlive this object.
    explicit FakeUpdateFramework(UpdateFrameworkDelegate& delegate) : delegate(delegate) {}

    // The call is recorded even when startError makes it fail.
    std::optional<UpdateFrameworkError> startUpdater() override {
        calls << QStringLiteral("startUpdater");
        return startError;
    }
    bool automaticallyChecksForUpdates() const override { return automaticallyChecks; }
    void setAutomaticallyChecksForUpdates(bool value) override {
        automaticallyChecks = value;
        calls << QStringLiteral("automaticallyChecks=%1").arg(value ? "true" : "false");
    }
    bool automaticallyDownloadsUpdates() const override { return automaticallyDownloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override {
        automaticallyDownloads = value;
        calls << QStringLiteral("automaticallyDownloads=%1").arg(value ? "true" : "false");
    }
    double updateCheckInterval() const override { return interval; }
    void setUpdateCheckInterval(double seconds) override {
        interval = seconds;
        // Formatted with up to six significant digits, so 1800 gives "interval=1800", while a
        // larger number may switch to exponent form.
        calls << QStringLiteral("interval=%1").arg(seconds);
    }
    // Recorded before the hook runs, so a hook can already find the call in the list. An empty
    // hook is skipped, since calling it would throw.
    void checkForUpdates() override {
        calls << QStringLiteral("checkForUpdates");
        if (onCheck)
            onCheck();
    }
    void checkForUpdatesInBackground() override {
        calls << QStringLiteral("checkForUpdatesInBackground");
        if (onCheck)
            onCheck();
    }

    UpdateFrameworkDelegate& delegate;
    QStringList calls;
    std::optional<UpdateFrameworkError> startError;
    std::function<void()> onCheck;
    bool automaticallyChecks = false;
    bool automaticallyDownloads = false;
    double interval = 0;
};

// A function-local static is built on first use, so it is ready even for globals in other test
// files.
inline const QUrl& testFeedURL() {
    static const QUrl url(QStringLiteral("https://updates.example.test/feeds/vimo.xml"));
    return url;
}

// Values are given by position and must follow the field order of UpdaterConfiguration. Each call
// returns a new object, so a test can change a field without affecting others.
inline UpdaterConfiguration testConfiguration() {
    return {testFeedURL(),
            QStringLiteral("xCTL0UlEAeQ/wECSmRVe4GB90UanJFdkdlTJNx2SZdQ="),
            1800,
            true,
            QStringLiteral("Test (BelorUpdater 1.0)"),
            OperatingSystemVersion{14, 0, 0}};
}

// A standard service over the real adapter and a fake framework, with a fixed clock.
struct ServiceOverFakeFramework {
    // The lambdas capture this, so the object must stay at the address where it was built. A test
    // that needs to destroy it early holds it by pointer.
    explicit ServiceOverFakeFramework(
        std::shared_ptr<FakeUpdaterDefaults> store = std::make_shared<FakeUpdaterDefaults>())
        : defaults(std::move(store)) {
        service = std::make_unique<StandardUpdaterService>(
            testConfiguration(), defaults,
            [this](std::shared_ptr<UpdaterDelegateBridge> bridge) {
                return std::make_unique<UpdaterControllerAdapter>(
                    testFeedURL(), std::move(bridge), [this](UpdateFrameworkDelegate& delegate) {
                        auto made = std::make_unique<FakeUpdateFramework>(delegate);
                        // Noted before ownership moves on. The pointer is good for as long as the
                        // service lives.
                        framework = made.get();
                        return made;
                    });
            },
            [this] { return now; });
    }

    std::shared_ptr<FakeUpdaterDefaults> defaults;
    FakeUpdateFramework* framework = nullptr;
    // Read on each use, so a test moves time forward by assigning to it.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    // Declared last and so destroyed first, while the clock and the store it uses still exist.
    std::unique_ptr<StandardUpdaterService> service;
};

// What a listener of a service's stream received, with the state it read on each event and the thread it ran on.
struct EventLog {
    QList<UpdaterEvent> events;
    QList<UpdaterState> states;
    QList<QThread*> threads;
    int ends = 0;
};

// The callbacks hold references to service and log, so both must exist while events can still be
// delivered to context.
inline void listen(UpdaterService& service, QObject* context, EventLog& log) {
    service.events()->listen(
        context,
        [&service, &log](const UpdaterEvent& event) {
            // The three lists grow together, so one index gives an event, the state read on its
            // delivery and the thread it ran on.
            log.events << event;
            log.states << service.state();
            log.threads << QThread::currentThread();
        },
        [&log] { ++log.ends; });
}

// Delivers to objects of the calling thread, so call it on the thread where the listener's context
// lives.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace vimo::test
