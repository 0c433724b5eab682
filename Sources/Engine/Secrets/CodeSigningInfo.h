#pragma once

#include <QString>

namespace vimo {

// The running program's code-signing information. Linux builds carry no team signature, so the team identifier of
// the running program is always empty; the value exists so that the key-store choice can be given either answer.
struct CodeSigningInfo {
    QString teamIdentifier;

    bool isTeamSigned() const { return !teamIdentifier.isEmpty(); }
    static const CodeSigningInfo& current();

    friend bool operator==(const CodeSigningInfo&, const CodeSigningInfo&) = default;
};

} // namespace vimo
