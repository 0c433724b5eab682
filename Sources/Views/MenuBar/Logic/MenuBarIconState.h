#pragma once

#include "Models/CaptureStatus.h"
#include "Models/PasteStackProgress.h"
#include "Models/PasteboardAccessState.h"

#include <QString>
#include <optional>

namespace vimo {

// What the tray icon shows beside the glyph: the one running state that matters most.
class MenuBarIconState {
public:
    enum class Kind { stack, idle, capturePaused, protectionPaused };

    MenuBarIconState() = default; // idle
    // A non-empty stack progress wins, then paused capture, then paused paste protection.
    MenuBarIconState(const std::optional<QString>& stackProgress, bool protectionPaused, bool capturePaused);

    static MenuBarIconState stack(const QString& progress) { return MenuBarIconState(progress, false, false); }
    static MenuBarIconState idle() { return {}; }
    static MenuBarIconState capturePaused() { return MenuBarIconState(std::nullopt, false, true); }
    static MenuBarIconState protectionPaused() { return MenuBarIconState(std::nullopt, true, false); }

    // The icon of the running services: capture counts as paused when it is not running or the clipboard may not
    // be read; a stack shows as position/count; protection is paused while secure input is on.
    static MenuBarIconState from(CaptureStatus capture, PasteboardAccessState access,
                                 const std::optional<PasteStackProgress>& stackProgress, bool secureInputOn);

    Kind kind() const { return kind_; }
    // The stack's progress text; empty in the other states.
    const QString& progress() const { return progress_; }

    // The tray icon's tool tip, which is also what assistive technology reads.
    QString accessibilityLabel() const;

    friend bool operator==(const MenuBarIconState&, const MenuBarIconState&) = default;

private:
    Kind kind_ = Kind::idle;
    QString progress_;
};

} // namespace vimo
