#pragma once

#include "Platform/GlobalKeyGrabbing.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vimo {

class UserDefaults;

// The registry's combination for a name: a virtual key code (KeyCodeTable's numbering) and the X11 modifier
// state bits Shift 1, Control 4, Alt 8 and Super 64 (BelorShortcut's global-shortcut flags).
struct ShortcutCombination {
    qint64 keyCode = 0;
    quint32 modifierFlags = 0;

    friend bool operator==(const ShortcutCombination&, const ShortcutCombination&) = default;
};

// A name in the registry and the combination it has for as long as the user never set one.
struct ShortcutName {
    QString rawValue;
    std::optional<ShortcutCombination> defaultCombination;
};

// The program's global keyboard shortcuts by name. Each name's combination is kept in user defaults under
// "GlobalShortcut.<name>" as JSON: {"keyCode": 8, "modifiers": 65}, or {"cleared": true} once the user cleared
// it; no value means never set, and the name's default applies. A name is grabbed once a key-down handler is
// registered for it, while it is enabled and has a combination. A stored value that cannot be read is reported
// and the default applies; the value itself stays as it is until the user sets a new combination. GUI thread only.
class GlobalShortcutRegistry final {
public:
    // Both must outlive the registry.
    GlobalShortcutRegistry(UserDefaults& defaults, GlobalKeyGrabbing& grabber);
    ~GlobalShortcutRegistry();

    GlobalShortcutRegistry(const GlobalShortcutRegistry&) = delete;
    GlobalShortcutRegistry& operator=(const GlobalShortcutRegistry&) = delete;

    static QString defaultsKey(const QString& name);

    // The name's combination: the stored one, none when cleared, the default when never set or unreadable.
    std::optional<ShortcutCombination> combination(const ShortcutName& name);
    // Stores the combination (none clears it) and grabs it in place of the old one. When the value cannot be
    // written it still holds until the program quits, and the failure is reported.
    void setCombination(const ShortcutName& name, std::optional<ShortcutCombination> combination);
    // False while the name's combination of this session could not be written.
    bool isSaved(const ShortcutName& name) const;

    // A disabled name is not grabbed: its keys reach the focused window and its handlers do not run.
    void setEnabled(const ShortcutName& name, bool enabled);
    bool isEnabled(const ShortcutName& name) const;

    // Adds a handler for the name's key-down; it stays for the life of the registry and runs for whatever
    // combination the name has.
    void onKeyDown(const ShortcutName& name, std::function<void()> handler);
    // The server time of the last key-down that ran handlers, for taking the focus on the user's behalf.
    quint32 lastKeyDownTime() const { return lastKeyDownTime_; }

    // Who else holds a combination: "another application" when another program has grabbed it, none when it is
    // free or ours. A shortcut recorder asks while the user presses keys, so a combination that would never fire
    // shows the taken note instead of being recorded.
    std::optional<QString> usedBy(const ShortcutCombination& combination);
    // How the name's current combination was last grabbed; none when it is not grabbed at all (no handler,
    // disabled or cleared).
    std::optional<KeyGrabStatus> grabStatus(const ShortcutName& name) const;

    static std::optional<KeyGrab> keyGrab(const ShortcutCombination& combination);

private:
    struct NameState {
        std::optional<std::optional<ShortcutCombination>> current; // read once, then what this session set
        bool enabled = true;
        bool grabbed = false;
        bool saved = true;
        KeyGrabStatus status = KeyGrabStatus::unavailable;
        QList<std::function<void()>> handlers;
    };

    NameState& state(const ShortcutName& name);
    std::optional<ShortcutCombination> read(const ShortcutName& name);
    void apply(const ShortcutName& name);
    void report(const QString& name, KeyGrabStatus status);

    UserDefaults& defaults_;
    GlobalKeyGrabbing& grabber_;
    QHash<QString, NameState> names_;
    quint32 lastKeyDownTime_ = 0;
};

} // namespace vimo
