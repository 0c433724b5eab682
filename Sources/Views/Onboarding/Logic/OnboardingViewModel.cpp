/*
 * Keeps the first-run state that the pages show and writes the user's choices through to the
 * settings store. Permission changes come in by polling: startPolling() runs poll(), which
 * refreshes the flags and books its own next turn while pollingTask_ holds a value. Protected
 * applications go from a toggle into the store and back through readProtected(), so the cached
 * identifiers follow what was stored. Each signal is emitted after its state has been updated, and
 * only when that state really changed.
 */
#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include "Models/AppPresets.h"
#include "Platform/AppIdentity.h"
#include "Protocols/AccessibilityChecking.h"
#include "Protocols/AppServices.h"
#include "Protocols/PasteboardPrivacyChecking.h"
#include "Store/SettingsStore.h"

#include <QPointer>
#include <algorithm>

namespace vimo {

const QList<AppRef>& OnboardingViewModel::suggestedProtectedApps() {
    // Built at the first call and not destroyed at exit, so the reference stays valid even while
    // other statics are torn down.
    static const QList<AppRef>& apps = *new QList<AppRef>(AppPresets::apps(AppPresets::protectedApps(), 1));
    return apps;
}

OnboardingViewModel::OnboardingViewModel(AccessibilityChecking& accessibility,
                                         PasteboardPrivacyChecking& pasteboardPrivacy, SettingsStore& settings,
                                         AppRouting& router, Clock& clock, std::function<void()> onComplete,
                                         bool showsPasteboardRow, QObject* parent)
    : QObject(parent), accessibility_(accessibility), pasteboardPrivacy_(pasteboardPrivacy), settings_(settings),
      router_(router), clock_(clock), onComplete_(std::move(onComplete)), showsPasteboardRow_(showsPasteboardRow),
      accessibilityGranted_(accessibility.isTrusted()),
      pasteboardGranted_(pasteboardPrivacy.access() == PasteboardAccessState::allowed) {
    // No one can be connected yet, so the signal this may emit reaches nobody; later readers use
    // the getter.
    readProtected();
}

OnboardingViewModel::~OnboardingViewModel() {
    stopPolling();
}

void OnboardingViewModel::setStepIndex(int step) {
    // With five steps, 7 becomes 4 and -1 becomes 0. Clamping comes before the comparison, so
    // asking for step 7 on the last page emits nothing.
    step = std::clamp(step, 0, stepCount - 1);
    if (step == stepIndex_)
        return;
    stepIndex_ = step;
    emit stepIndexChanged(step);
}

bool OnboardingViewModel::allGranted() const {
    return accessibilityGranted_ && (!showsPasteboardRow_ || pasteboardGranted_);
}

bool OnboardingViewModel::isProtected(const AppRef& app) const {
    return AppIdentity::listed(settings_.snapshot().protectedApps, app.bundleID);
}

void OnboardingViewModel::refreshPermissions() {
    const bool accessibility = accessibility_.isTrusted();
    // ask and denied both count as not granted.
    const bool pasteboard = pasteboardPrivacy_.access() == PasteboardAccessState::allowed;
    if (accessibility == accessibilityGranted_ && pasteboard == pasteboardGranted_)
        return;
    accessibilityGranted_ = accessibility;
    pasteboardGranted_ = pasteboard;
    emit permissionsChanged();
}

void OnboardingViewModel::startPolling() {
    stopPolling();
    // An empty handle marks the polling as on before the first read, since poll() returns at once
    // when the optional has no value.
    pollingTask_ = TimerHandle();
    poll();
}

void OnboardingViewModel::poll() {
    if (!pollingTask_)
        return;
    refreshPermissions();
    // Reading may have run a handler that stopped the polling.
    if (pollingTask_)
        pollingTask_ = clock_.schedule(pollInterval, this, [this] { poll(); });
}

void OnboardingViewModel::stopPolling() {
    if (pollingTask_)
        pollingTask_->cancel();
    // Dropping the value also tells a poll() that is under way not to book another turn.
    pollingTask_.reset();
}

void OnboardingViewModel::toggleProtected(const AppRef& app) {
    settings_.update([&app](VimoSettings& s) {
        const auto same = [&app](const AppRef& entry) { return AppIdentity::same(entry.bundleID, app.bundleID); };
        // Every entry naming the application goes, so that it really stops being protected.
        if (std::any_of(s.protectedApps.cbegin(), s.protectedApps.cend(), same))
            s.protectedApps.removeIf(same);
        else
            s.protectedApps.append(app);
    });
    readProtected();
}

void OnboardingViewModel::readProtected() {
    // A set ignores order and duplicates, so a protected list that was merely reordered emits no
    // signal.
    QSet<QString> ids;
    for (const AppRef& app : settings_.snapshot().protectedApps)
        ids.insert(app.bundleID);
    if (ids == protectedBundleIDs_)
        return;
    protectedBundleIDs_ = ids;
    emit protectedBundleIDsChanged();
}

void OnboardingViewModel::finish() {
    if (didComplete_)
        return;
    // Set before anything else runs, so a finish() called again from a settings handler or from
    // onComplete_ returns at once.
    didComplete_ = true;
    stopPolling();
    settings_.update([](VimoSettings& s) { s.hasCompletedOnboarding = true; });
    if (onComplete_)
        onComplete_();
}

QString OnboardingViewModel::completeHint(const std::optional<BelorShortcut>& shortcut, bool hasTray) {
    // A shortcut with an empty description gets the same wording as no shortcut at all.
    const QString keys = shortcut ? shortcut->compactDescription() : QString();
    if (!keys.isEmpty())
        return hasTray ? QStringLiteral("Press ") + keys + QStringLiteral(" anywhere, or click Vimo in your menu bar.")
                       : QStringLiteral("Press ") + keys +
                             QStringLiteral(" anywhere. Starting Vimo again also opens the panel.");
    return hasTray ? QStringLiteral("Click Vimo in your menu bar.")
                   : QStringLiteral("Start Vimo again to open the panel.");
}

} // namespace vimo
