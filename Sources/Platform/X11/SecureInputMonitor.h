#pragma once

#include "Protocols/SecureInputChecking.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace vimo {

// X11 has no secure input mode; the nearest honest answer is "another program holds the keyboard". A GrabKeyboard
// with a time in the future answers AlreadyGrabbed while some client holds an active keyboard grab (a password
// prompt, a screen locker) and InvalidTime otherwise, and takes nothing either way. A mapped window of a known
// password-prompt program counts too. A hint, not proof: a prompt that grabs nothing and is not on the list is not
// seen. The tap's own Ctrl+V grab is not counted.
class SecureInputMonitor final : public SecureInputChecking {
public:
    explicit SecureInputMonitor(QByteArray displayName = {});
    ~SecureInputMonitor() override;

    bool isSecureInputEnabled() const override;

    // The parts on their own, for the places that show the reason.
    bool keyboardGrabbedByAnotherClient() const;
    bool promptWindowShown() const;

    // WM_CLASS instance or class names (compared case-insensitively; a trailing '*' matches a prefix).
    static QStringList promptPrograms();

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
