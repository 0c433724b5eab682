#pragma once

#include "Protocols/AccessibilityChecking.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace vimo {

// On X11 nothing needs granting: posting and intercepting keys need only the XTEST and XInput 2.2 extensions on a
// display we can reach. One connection is kept and asked again only when it broke, so the periodic check costs no
// round trip; a display that went away reads untrusted.
class AccessibilityPermission final : public AccessibilityChecking {
public:
    explicit AccessibilityPermission(QByteArray displayName = {});
    ~AccessibilityPermission() override;

    bool isTrusted() const override;
    // There is no prompt to show on X11.
    void requestAccess() override {}

    // What the display lacks for posting and intercepting keys: "XTEST" and "XInput 2.2", or "X display" alone when
    // no display can be reached. Empty when all is there. Asks over a connection of its own.
    static QStringList missingRequirements(const QByteArray& displayName = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
