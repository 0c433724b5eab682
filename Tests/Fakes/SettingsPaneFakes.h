#pragma once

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

namespace vimo::test {

// A history that reports the statistics the test sets and counts the reads and clears. A clear may be held
// (`holdClear` runs inside it, on the clearing thread) or fail (`clearFailure`).
class StatsHistory final : public NullHistoryStore {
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

    std::mutex mutex;
    HistoryStats current;
    int statsReads = 0;
    int clears = 0;
    bool statsFail = false;
    QString clearFailure;
    std::function<void()> holdClear;
};

// The three probes of the Advanced pane, each counting its reads.
class CountingProbes final : public AccessibilityChecking, public PasteboardPrivacyChecking, public KVMDetecting {
public:
    bool isTrusted() const override { return (log.append(QStringLiteral("accessibility")), trusted); }
    void requestAccess() override {}
    PasteboardAccessState access() const override { return (log.append(QStringLiteral("pasteboard")), pasteboard); }
    QList<QString> runningKVMApps() const override { return (log.append(QStringLiteral("kvm")), kvmApps); }
    qsizetype reads() const { return log.size(); }

    bool trusted = true;
    PasteboardAccessState pasteboard = PasteboardAccessState::allowed;
    QStringList kvmApps;
    mutable QStringList log;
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
    StatsHistory history;
    CountingProbes probes;
    LoggingRouter router;

    SettingsDependencies dependencies() {
        SettingsDependencies deps;
        deps.settings = &store;
        deps.loginItem = &login;
        deps.updater = &updater;
        deps.history = &history;
        deps.accessibility = &probes;
        deps.pasteboardPrivacy = &probes;
        deps.kvm = &probes;
        deps.router = &router;
        deps.makeHotkeyStore = [] { return std::make_shared<FakeHotkeyStore>(); };
        return deps;
    }
};

} // namespace vimo::test
