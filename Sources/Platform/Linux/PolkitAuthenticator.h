#pragma once

#include "Protocols/Authenticating.h"

#include <QDBusConnection>
#include <QString>

namespace vimo {

// Device-owner authentication through polkit: CheckAuthorization for this process on the action
// "<identifier>.auth_self" (shipped in data/polkit, "auth_self": the user's own password every time) with user
// interaction allowed, so the session's agent shows its dialog. Anything but a clear "authorized" refuses: no
// system bus, no polkit, no agent, an unknown action, an error, a dismissed dialog.
class PolkitAuthenticator final : public Authenticating {
public:
    static constexpr const char* kService = "org.freedesktop.PolicyKit1";
    static constexpr const char* kPath = "/org/freedesktop/PolicyKit1/Authority";
    static constexpr const char* kInterface = "org.freedesktop.PolicyKit1.Authority";
    // The user may take a while to type a password; the dialog's own timeout is polkit's business.
    static constexpr int kCallTimeoutMs = 10 * 60 * 1000;

    // The system bus, where polkit lives.
    PolkitAuthenticator();
    // Any connection and service name (tests talk to a fake authority over a peer connection, with no service).
    PolkitAuthenticator(QDBusConnection connection, QString service);

    // `completion` runs on the calling thread's event loop, exactly once.
    void authenticate(const QString& reason, std::function<void(bool)> completion) override;

    static QString actionID();
    // Field 22 of /proc/self/stat (start time in clock ticks since boot), which polkit pairs with the pid so a
    // recycled pid cannot inherit the authorisation; absent when it cannot be read.
    static std::optional<quint64> processStartTime();

private:
    QDBusConnection connection_;
    QString service_;
};

// The name the engine's documents use for this service.
using BiometricAuthenticator = PolkitAuthenticator;

} // namespace vimo
