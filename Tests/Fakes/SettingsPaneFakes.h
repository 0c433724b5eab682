#pragma once

#include "../Views/Settings/AppLists/AppListFakes.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/NullHistoryStore.h"
#include "Fakes/SettingsFakes.h"
#include "Protocols/AccessibilityChecking.h"
#include "Protocols/AppServices.h"
#include "Protocols/KVMDetecting.h"
#include "Protocols/PasteboardPrivacyChecking.h"
#include "Store/SettingsStore.h"
#include "Views/Settings/Logic/SettingsDependencies.h"

#include <QStringList>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace vimo::test {

// A history that reports the statistics and the count of clips marked "not a secret" the test sets, and counts
// the reads, clears and resets. A clear may be held (`holdClear` runs inside it, on the clearing thread) or fail
// (`clearFailure`); reading or resetting the marks may fail.
class SettingsHistory final : public NullHistoryStore {
public:
    HistoryStats stats() override {
        std::lock_guard lock(mutex);
        ++statsReads;
        if (statsFail)
            throw HistoryError("the history could not be read");
        return current;
    }
    int clearUnpinned() override {
        if (holdClear)
            holdClear();
        std::lock_guard lock(mutex);
        ++clears;
        if (!clearFailure.isEmpty())
            throw HistoryError(clearFailure.toStdString());
        const int removed = int(current.itemCount - current.pinnedCount);
        current.itemCount = current.pinnedCount;
        current.imageCount = 0;
        current.totalBytes = current.pinnedCount * 1024;
        return removed;
    }
    void set(HistoryStats stats) {
        std::lock_guard lock(mutex);
        current = stats;
    }
    int allowlistCount() override {
        if (failRead)
            throw std::runtime_error("database is locked");
        return count;
    }
    int resetAllowlist() override {
        ++resets;
        if (failReset)
            throw std::runtime_error("database is locked");
        return std::exchange(count, 0);
    }

    std::mutex mutex;
    HistoryStats current;
    int statsReads = 0;
    int clears = 0;
    bool statsFail = false;
    QString clearFailure;
    std::function<void()> holdClear;

    int count = 0; // clips marked "not a secret"
    bool failRead = false;
    bool failReset = false;
    int resets = 0;
};

// The three probes of the Advanced pane, each counting its reads. The sharing tools may be listed on another
// thread: that probe, the names it answers and the log go under the lock, and a listing may be held there
// (the hold runs inside it).
class CountingProbes final : public AccessibilityChecking, public PasteboardPrivacyChecking, public KVMDetecting {
public:
    bool isTrusted() const override { return (note(QStringLiteral("accessibility")), trusted); }
    void requestAccess() override {}
    PasteboardAccessState access() const override { return (note(QStringLiteral("pasteboard")), pasteboard); }
    QList<QString> runningKVMApps() const override {
        note(QStringLiteral("kvm"));
        std::function<void()> hold;
        {
            std::lock_guard lock(mutex_);
            hold = holdKVM_;
            kvmThreads_.append(std::this_thread::get_id());
        }
        if (hold)
            hold();
        std::lock_guard lock(mutex_);
        ++kvmAnswers_;
        return kvmApps_;
    }

    void setKVMApps(QStringList names) {
        std::lock_guard lock(mutex_);
        kvmApps_ = std::move(names);
    }
    void setHoldKVM(std::function<void()> hold) {
        std::lock_guard lock(mutex_);
        holdKVM_ = std::move(hold);
    }
    QStringList log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void clearLog() {
        std::lock_guard lock(mutex_);
        log_.clear();
    }
    qsizetype reads() const { return log().size(); }
    // The threads the sharing tools were listed on, in order, and how many listings have answered.
    QList<std::thread::id> kvmThreads() const {
        std::lock_guard lock(mutex_);
        return kvmThreads_;
    }
    int kvmAnswers() const {
        std::lock_guard lock(mutex_);
        return kvmAnswers_;
    }

    bool trusted = true;
    PasteboardAccessState pasteboard = PasteboardAccessState::allowed;

private:
    void note(const QString& probe) const {
        std::lock_guard lock(mutex_);
        log_.append(probe);
    }
    mutable std::mutex mutex_;
    std::function<void()> holdKVM_;
    QStringList kvmApps_;
    mutable QStringList log_;
    mutable QList<std::thread::id> kvmThreads_;
    mutable int kvmAnswers_ = 0;
};

// A router that writes down what it was asked.
class LoggingRouter final : public AppRouting {
public:
    void openSettings(std::optional<SettingsSection>) override { log.append(QStringLiteral("settings")); }
    void openOnboarding() override { log.append(QStringLiteral("onboarding")); }
    void openPasteboardPrivacySettings() override { log.append(QStringLiteral("pasteboardSettings")); }
    void requestAccessibility() override { log.append(QStringLiteral("requestAccessibility")); }
    QStringList log;
};

// Every service of the settings window as a fake, over a store whose user defaults count writes.
struct SettingsWindowFakes {
    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store{defaults};
    FakeLoginItem login;
    StubUpdaterService updater;
    std::shared_ptr<FakeHotkeyStore> hotkeys = std::make_shared<FakeHotkeyStore>();
    FakeAppListing listing;
    FakeInstallChecker installed;
    SettingsHistory history;
    CountingProbes probes;
    LoggingRouter router;

    SettingsDependencies dependencies() {
        SettingsDependencies deps;
        deps.settings = &store;
        deps.loginItem = &login;
        deps.updater = &updater;
        deps.appList = &listing;
        deps.appInstalls = &installed;
        deps.history = &history;
        deps.accessibility = &probes;
        deps.pasteboardPrivacy = &probes;
        deps.kvm = &probes;
        deps.router = &router;
        deps.makeHotkeyStore = [h = hotkeys] { return h; };
        return deps;
    }
};

} // namespace vimo::test
