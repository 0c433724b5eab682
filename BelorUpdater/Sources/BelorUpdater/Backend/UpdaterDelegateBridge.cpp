/*
 * Turns a framework error, given as domain, code and text, into an UpdaterError and sends it to
 * the sink as a failed event.
 */
#include "BelorUpdater/Backend/UpdaterDelegateBridge.h"

#include "BelorUpdater/Backend/UpdateFramework.h"

namespace vimo {

void UpdaterDelegateBridge::sendFailure(const QString& domain, qint64 code, const QString& description) const {
    send(UpdaterEvent::failed(translate(domain, code, description)));
}

UpdaterError UpdaterDelegateBridge::translate(const QString& domain, qint64 code, const QString& description) {
    // Codes count only within the framework's own domain: a 7 from another domain is unknown, not
    // a rejected installation.
    if (domain != updateFrameworkErrorDomain())
        return UpdaterError::unknown(description);
    switch (code) {
    case UpdateFrameworkErrorCode::installationRejected:
        return UpdaterError::gatekeeperRejection();
    case UpdateFrameworkErrorCode::signatureInvalid:
        return UpdaterError::signatureInvalid();
    case UpdateFrameworkErrorCode::insufficientPrivileges:
        return UpdaterError::insufficientPrivileges();
    case UpdateFrameworkErrorCode::downloadFailed:
        // Here and in the unknown cases the framework's text is kept; the three cases above drop
        // it.
        return UpdaterError::network(description);
    default:
        return UpdaterError::unknown(description);
    }
}

} // namespace vimo
