/*
 * Holds a failure as a case plus a text, built through one factory per case so that the text stays
 * empty where the case has none.
 */
#pragma once

#include <QString>

namespace vimo {

// A failure of the update machinery. Only `network` and `unknown` carry a text (the failure's description).
struct UpdaterError {
    enum class Kind {
        network,
        unknown,
        signatureInvalid,
        gatekeeperRejection,
        insufficientPrivileges,
        minimumOSNotMet
    };

    // A default-built error is unknown with an empty message.
    Kind kind = Kind::unknown;
    QString message;

    static UpdaterError network(QString underlying) { return {Kind::network, std::move(underlying)}; }
    static UpdaterError unknown(QString description) { return {Kind::unknown, std::move(description)}; }
    static UpdaterError signatureInvalid() { return {Kind::signatureInvalid, {}}; }
    static UpdaterError gatekeeperRejection() { return {Kind::gatekeeperRejection, {}}; }
    static UpdaterError insufficientPrivileges() { return {Kind::insufficientPrivileges, {}}; }
    static UpdaterError minimumOSNotMet() { return {Kind::minimumOSNotMet, {}}; }

    bool hasMessage() const { return kind == Kind::network || kind == Kind::unknown; }
    QString description() const;

    friend bool operator==(const UpdaterError& a, const UpdaterError& b) {
        // The message counts only for cases that carry one: two signatureInvalid errors are equal
        // whatever their messages hold, while network("a") and network("b") differ.
        return a.kind == b.kind && (!a.hasMessage() || a.message == b.message);
    }
};

} // namespace vimo
