/*
 * Builds, compares and prints update events. Each factory here starts from make(), which sets the
 * case and leaves the other fields at their defaults, and then fills in that case's payload alone.
 * Equality and the text both switch over the case, so a new case or payload field has to be added
 * to its factory, to operator== and to description().
 */
#include "BelorUpdater/Public/UpdaterEvent.h"

namespace vimo {

UpdaterEvent UpdaterEvent::updateFound(QString version, bool isPhased) {
    UpdaterEvent e = make(Kind::updateFound);
    e.version = std::move(version);
    e.isPhased = isPhased;
    return e;
}

// An empty optional is kept as it is and printed as nil, which keeps it apart from a size of 0.
UpdaterEvent UpdaterEvent::downloadStarted(std::optional<qint64> expectedBytes) {
    UpdaterEvent e = make(Kind::downloadStarted);
    e.expectedBytes = expectedBytes;
    return e;
}

// The fraction is stored as given, without clamping or rounding.
UpdaterEvent UpdaterEvent::downloadProgress(double fraction) {
    UpdaterEvent e = make(Kind::downloadProgress);
    e.fraction = fraction;
    return e;
}

UpdaterEvent UpdaterEvent::readyToInstall(QString version) {
    UpdaterEvent e = make(Kind::readyToInstall);
    e.version = std::move(version);
    return e;
}

UpdaterEvent UpdaterEvent::willInstallOnQuit(QString version) {
    UpdaterEvent e = make(Kind::willInstallOnQuit);
    e.version = std::move(version);
    return e;
}

UpdaterEvent UpdaterEvent::failed(UpdaterError error) {
    UpdaterEvent e = make(Kind::failed);
    e.error = std::move(error);
    return e;
}

UpdaterEvent UpdaterEvent::userSkipped(QString version) {
    UpdaterEvent e = make(Kind::userSkipped);
    e.version = std::move(version);
    return e;
}

bool operator==(const UpdaterEvent& a, const UpdaterEvent& b) {
    using Kind = UpdaterEvent::Kind;
    // Checked first, so the switch can go by a.kind alone and compare just that case's payload.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::updateFound:
        return a.version == b.version && a.isPhased == b.isPhased;
    case Kind::downloadStarted:
        return a.expectedBytes == b.expectedBytes;
    case Kind::downloadProgress:
        // Exact comparison: 0.1 + 0.2 and 0.3 differ, and a NaN fraction makes an event unequal to
        // itself.
        return a.fraction == b.fraction;
    case Kind::readyToInstall:
    case Kind::willInstallOnQuit:
    case Kind::userSkipped:
        return a.version == b.version;
    case Kind::failed:
        return a.error == b.error;
    case Kind::checkStarted:
    case Kind::checkFinishedNoUpdate:
    case Kind::userDeferred:
        return true;
    }
    return true;
}

QString UpdaterEvent::description() const {
    switch (kind) {
    case Kind::updateFound:
        // The two-argument arg() fills both markers in one pass, so a version that itself contains
        // %2 is not substituted again.
        return QStringLiteral("updateFound(version: %1, isPhased: %2)")
            .arg(version, isPhased ? QStringLiteral("true") : QStringLiteral("false"));
    case Kind::downloadStarted:
        return QStringLiteral("downloadStarted(expectedBytes: %1)")
            .arg(expectedBytes ? QString::number(*expectedBytes) : QStringLiteral("nil"));
    case Kind::downloadProgress:
        return QStringLiteral("downloadProgress(fraction: %1)").arg(fraction);
    case Kind::readyToInstall:
        return QStringLiteral("readyToInstall(version: %1)").arg(version);
    case Kind::willInstallOnQuit:
        return QStringLiteral("willInstallOnQuit(version: %1)").arg(version);
    case Kind::failed:
        // The error's text is nested, e.g. failed(network(underlying: timeout)).
        return QStringLiteral("failed(%1)").arg(error.description());
    case Kind::userSkipped:
        return QStringLiteral("userSkipped(version: %1)").arg(version);
    case Kind::checkStarted:
        return QStringLiteral("checkStarted");
    case Kind::checkFinishedNoUpdate:
        return QStringLiteral("checkFinishedNoUpdate");
    case Kind::userDeferred:
        return QStringLiteral("userDeferred");
    }
    return {};
}

} // namespace vimo
