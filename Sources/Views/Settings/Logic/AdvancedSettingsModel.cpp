/*
 * Holds the last reading of two permissions and of the running sharing tools, and turns it into
 * texts, tones and symbol names. refresh() reads everything on the calling thread; tick() reads
 * the permissions at once and leaves the listing to the executor, whose answer comes back through
 * the application's event queue to finishScan(). Rising numbers decide which listing may be shown,
 * and the shared Scan record lets queued work outlive the model without touching it.
 */
#include "Views/Settings/Logic/AdvancedSettingsModel.h"

#include "Protocols/AccessibilityChecking.h"
#include "Protocols/AppServices.h"
#include "Protocols/KVMDetecting.h"
#include "Protocols/PasteboardPrivacyChecking.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

namespace vimo {

// Shared by the model and its listings, so that a listing can tell the model is gone; the model waits while one
// runs.
struct AdvancedSettingsModel::Scan {
    // Guards the count and the flag between the executor's thread and the destructor.
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool gone = false;
};

// The readings in the initializer list count as number 1, so the first listing a tick starts is
// number 2 and counts as newer in finishScan().
AdvancedSettingsModel::AdvancedSettingsModel(SettingsStore& store, AccessibilityChecking& accessibility,
                                             const PasteboardPrivacyChecking& pasteboardPrivacy,
                                             const KVMDetecting& kvm, AppRouting& router, Executor scanExecutor,
                                             QObject* parent)
    : SettingsPaneModel(store, parent), accessibility_(accessibility), pasteboardPrivacy_(pasteboardPrivacy), kvm_(kvm),
      router_(router), trusted_(accessibility.isTrusted()), pasteboardAccess_(pasteboardPrivacy.access()),
      kvmApps_(kvm.runningKVMApps()), scanExecutor_(std::move(scanExecutor)), scan_(std::make_shared<Scan>()),
      issued_(1), shown_(1) {
    if (!scanExecutor_)
        scanExecutor_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

AdvancedSettingsModel::~AdvancedSettingsModel() {
    std::unique_lock lock(scan_->mutex);
    // Set before waiting, so that work the executor has not begun yet returns without using the
    // probe.
    scan_->gone = true;
    // wait() gives the mutex up while it sleeps; a running listing needs it to lower the count.
    scan_->idle.wait(lock, [this] { return scan_->running == 0; });
}

void AdvancedSettingsModel::readPermissions() {
    trusted_ = accessibility_.isTrusted();
    pasteboardAccess_ = pasteboardPrivacy_.access();
}

void AdvancedSettingsModel::refresh() {
    readPermissions();
    kvmApps_ = kvm_.runningKVMApps();
    // Outdates a listing still on its way: if number 2 is awaited, this reading becomes 3, and
    // finishScan() later drops 2.
    shown_ = ++issued_;
    emit changed();
}

void AdvancedSettingsModel::tick() {
    readPermissions();
    // A new listing starts when none is awaited, or when the awaited one has been outdated by
    // refresh() and would be dropped anyway: with 2 awaited and 3 shown, this tick starts 4.
    if (scanning_ == 0 || scanning_ < shown_) {
        const quint64 generation = ++issued_;
        scanning_ = generation;
        // The raw pointers hold because the probe is used only while the listing is counted as
        // running, which the destructor waits out, and the model only after the flag has been
        // checked on the GUI thread.
        scanExecutor_([scan = scan_, kvm = &kvm_, self = this, generation] {
            {
                std::lock_guard lock(scan->mutex);
                if (scan->gone)
                    return;
                ++scan->running;
            }
            // Stays empty when the listing throws, which differs from an empty list, meaning that
            // no tool runs. It is posted either way, so that finishScan() can end the wait.
            std::optional<QStringList> names;
            try {
                names = kvm->runningKVMApps();
            } catch (const std::exception&) {
                // Nothing to show; the next tick lists again.
            }
            std::lock_guard lock(scan->mutex);
            // Lowered under the mutex and before the wake-up, so that a waiting destructor finds
            // the new count when it checks again.
            --scan->running;
            scan->idle.notify_all();
            QCoreApplication* app = QCoreApplication::instance();
            if (scan->gone || !app)
                return;
            // Posted to the application object, which outlives the model; `scan` says there whether it is gone.
            QMetaObject::invokeMethod(
                app,
                [scan, self, generation, names] {
                    // Read without the mutex, since the flag is set on this same thread, by the
                    // model's destructor.
                    if (!scan->gone)
                        self->finishScan(generation, names);
                },
                Qt::QueuedConnection);
        });
    }
    emit changed();
}

void AdvancedSettingsModel::finishScan(quint64 generation, const std::optional<QStringList>& names) {
    // Done for a failed listing too, or no later tick would start one. An outdated answer has
    // another number and leaves the newer listing awaited.
    if (generation == scanning_)
        scanning_ = 0;
    if (!names || generation <= shown_)
        return; // nothing listed, or a newer reading is shown already
    shown_ = generation;
    kvmApps_ = *names;
    emit changed();
}

AdvancedSettingsModel::Status AdvancedSettingsModel::accessibilityStatus() const {
    return trusted_ ? Status{QStringLiteral("Granted"), StatusTone::granted}
                    : Status{QStringLiteral("Not Granted"), StatusTone::error};
}

AdvancedSettingsModel::Status AdvancedSettingsModel::pasteboardStatus() const {
    switch (pasteboardAccess_) {
    case PasteboardAccessState::allowed:
        return {QStringLiteral("Granted"), StatusTone::granted};
    case PasteboardAccessState::ask:
        return {QStringLiteral("Asks Every Time"), StatusTone::warning};
    case PasteboardAccessState::denied:
        break;
    }
    return {QStringLiteral("Not Granted"), StatusTone::error};
}

QString AdvancedSettingsModel::kvmText(const QStringList& names) {
    if (names.isEmpty())
        return QStringLiteral("None detected");
    if (names.size() == 1)
        return names.first() + QStringLiteral(" is running");
    // Names A, B and C give "A, B and C are running"; with two names the joined part is a single
    // name and gets no comma.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last() +
           QStringLiteral(" are running");
}

BelorStatusTone AdvancedSettingsModel::belorTone(StatusTone tone) {
    switch (tone) {
    case StatusTone::granted:
        return BelorStatusTone::success;
    case StatusTone::warning:
        return BelorStatusTone::warning;
    case StatusTone::error:
        break;
    }
    return BelorStatusTone::danger;
}

QString AdvancedSettingsModel::symbol(StatusTone tone) {
    switch (tone) {
    case StatusTone::granted:
        return QStringLiteral("checkmark.circle");
    case StatusTone::warning:
        return QStringLiteral("exclamationmark.triangle");
    case StatusTone::error:
        break;
    }
    return QStringLiteral("xmark.circle");
}

void AdvancedSettingsModel::openSystemSettings() {
    // The clipboard page is chosen only when Accessibility is granted and clipboard access is not;
    // with both granted, the Accessibility request is made as well.
    if (trusted_ && pasteboardAccess_ != PasteboardAccessState::allowed)
        router_.openPasteboardPrivacySettings();
    else
        router_.requestAccessibility();
    // Set before refresh() announces the change, so that listeners already find the note.
    askedForSettings_ = true;
    // The request may have changed what the display offers.
    refresh();
}

std::optional<QString> AdvancedSettingsModel::systemSettingsNote() const {
    if (askedForSettings_ && trusted_)
        return nothingToGrantNote();
    return std::nullopt;
}

QString AdvancedSettingsModel::nothingToGrantNote() {
    return QStringLiteral("X11 has no permission pages to open: Vimo already has what it needs to paste and read "
                          "the clipboard on this display.");
}

void AdvancedSettingsModel::resetToDefaults() {
    store().resetToDefaults();
}

} // namespace vimo
