#pragma once

#include "Protocols/AccessibilityChecking.h"

#include <QByteArray>
#include <QStringList>

namespace vimo {

// On X11 nothing needs granting: posting and intercepting keys need only the XTEST and XInput 2.2 extensions on a
// display we can reach. Each read asks the display afresh, so a display that went away reads untrusted.
class AccessibilityPermission final : public AccessibilityChecking {
public:
    explicit AccessibilityPermission(QByteArray displayName = {}) : displayName_(std::move(displayName)) {}

    bool isTrusted() const override;
    // There is no prompt to show on X11.
    void requestAccess() override {}

    // What the display lacks for posting and intercepting keys: "XTEST" and "XInput 2.2", or "X display" alone when
    // no display can be reached. Empty when all is there.
    static QStringList missingRequirements(const QByteArray& displayName = {});

private:
    QByteArray displayName_;
};

} // namespace vimo
