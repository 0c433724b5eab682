/*
 * Turns an update failure into a one-line text that names its case, with the message in
 * parentheses for the two cases that carry one.
 */
#include "BelorUpdater/Public/UpdaterError.h"

namespace vimo {

QString UpdaterError::description() const {
    switch (kind) {
    case Kind::network:
        return QStringLiteral("network(underlying: %1)").arg(message);
    case Kind::unknown:
        return QStringLiteral("unknown(%1)").arg(message);
    case Kind::signatureInvalid:
        return QStringLiteral("signatureInvalid");
    case Kind::gatekeeperRejection:
        return QStringLiteral("gatekeeperRejection");
    case Kind::insufficientPrivileges:
        return QStringLiteral("insufficientPrivileges");
    case Kind::minimumOSNotMet:
        return QStringLiteral("minimumOSNotMet");
    }
    // Reached only by a value outside the enumerators, since the switch covers each named case.
    return {};
}

} // namespace vimo
