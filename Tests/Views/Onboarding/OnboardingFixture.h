/*
 * Supplies in-memory doubles for what the first-run model depends on, and a bundle that builds the
 * model over them. A test sets the doubles' public fields, makes the model, moves the manual clock
 * and then reads back counters, logs and settings. The bundle has to outlive the model it makes,
 * because the completion callback points back into it.
 */
#pragma once

#include "Fakes/FakeUserDefaults.h"
#include "Fakes/PasteFakes.h"
#include "Protocols/AppServices.h"
#include "Protocols/PasteboardPrivacyChecking.h"
#include "Store/SettingsStore.h"
#include "Support/ManualClock.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace vimo::test {

class FakePasteboardPrivacy final : public PasteboardPrivacyChecking {
public:
    PasteboardAccessState state = PasteboardAccessState::allowed;
    // The counter is mutable because the probe's read is const; tests use such counts to tell
    // polling from silence.
    mutable int reads = 0;
    PasteboardAccessState access() const override {
        ++reads;
        return state;
    }
};

// Counts the accessibility reads too.
class CountingTrust final : public AccessibilityChecking {
public:
    bool trusted = false;
    mutable int reads = 0;
    bool isTrusted() const override {
        ++reads;
        return trusted;
    }
    // Asking grants nothing: trust changes only when a test sets the field.
    void requestAccess() override {}
};

// Writes what it was asked into a log.
class RecordingRouter final : public AppRouting {
public:
    QStringList calls;
    void openSettings(std::optional<SettingsSection>) override { calls << "openSettings"; }
    void openOnboarding() override { calls << "openOnboarding"; }
    void openPasteboardPrivacySettings() override { calls << "openPasteboardPrivacySettings"; }
    void requestAccessibility() override { calls << "requestAccessibility"; }
};

// The panel hotkey's store without a registry: what is stored, pauses, and who else holds a combination.
class FakeHotkeyStore final : public HotkeyStoring {
public:
    std::optional<BelorShortcut> stored = BelorShortcut{
        8, BelorShortcut::Modifiers(BelorShortcut::Modifiers::shiftRaw | BelorShortcut::Modifiers::commandRaw)};
    QList<bool> pauses;
    // This list only affects usedBy; setShortcut stores a combination even if it is listed here.
    QList<BelorShortcut> heldByOthers;
    std::optional<BelorShortcut> shortcut() const override { return stored; }
    void setShortcut(std::optional<BelorShortcut> s) override { stored = s; }
    void setPaused(bool paused) override { pauses << paused; }
    std::optional<QString> usedBy(const BelorShortcut& s) const override {
        if (heldByOthers.contains(s))
            return QStringLiteral("another application");
        return std::nullopt;
    }
};

// A first-run model over fakes, on the manual clock, with fresh default settings.
struct OnboardingParts {
    ManualClock clock;
    CountingTrust accessibility;
    FakePasteboardPrivacy privacy;
    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    // The store is built from defaults, which must therefore be declared before it.
    SettingsStore settings{defaults};
    RecordingRouter router;
    int completions = 0;
    std::function<void()> onComplete = [this] { ++completions; };

    // The model gets a wrapper that looks up onComplete when it is called, so a test can replace
    // that function after the model exists.
    std::unique_ptr<OnboardingViewModel> makeModel(bool showsPasteboardRow = false) {
        return std::make_unique<OnboardingViewModel>(
            accessibility, privacy, settings, router, clock, [this] { onComplete(); }, showsPasteboardRow);
    }
};

} // namespace vimo::test
