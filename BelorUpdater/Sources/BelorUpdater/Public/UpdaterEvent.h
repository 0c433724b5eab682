#pragma once

#include "BelorUpdater/Public/UpdaterError.h"

#include <QString>
#include <optional>

namespace vimo {

// What the update machinery reports. Each case reads only its own payload fields; equality compares the case and
// that payload.
struct UpdaterEvent {
    enum class Kind {
        updateFound,
        downloadStarted,
        downloadProgress,
        readyToInstall,
        willInstallOnQuit,
        failed,
        userSkipped,
        checkStarted,
        checkFinishedNoUpdate,
        userDeferred,
    };

    Kind kind = Kind::checkStarted;
    QString version;                     // updateFound, readyToInstall, willInstallOnQuit, userSkipped
    bool isPhased = false;               // updateFound
    std::optional<qint64> expectedBytes; // downloadStarted
    double fraction = 0;                 // downloadProgress
    UpdaterError error;                  // failed

    static UpdaterEvent updateFound(QString version, bool isPhased);
    static UpdaterEvent downloadStarted(std::optional<qint64> expectedBytes);
    static UpdaterEvent downloadProgress(double fraction);
    static UpdaterEvent readyToInstall(QString version);
    static UpdaterEvent willInstallOnQuit(QString version);
    static UpdaterEvent failed(UpdaterError error);
    static UpdaterEvent userSkipped(QString version);
    static UpdaterEvent checkStarted() { return make(Kind::checkStarted); }
    static UpdaterEvent checkFinishedNoUpdate() { return make(Kind::checkFinishedNoUpdate); }
    static UpdaterEvent userDeferred() { return make(Kind::userDeferred); }

    // A one-line text for the log, e.g. "updateFound(version: 1.2, isPhased: false)".
    QString description() const;

    friend bool operator==(const UpdaterEvent& a, const UpdaterEvent& b);

private:
    static UpdaterEvent make(Kind kind) {
        UpdaterEvent e;
        e.kind = kind;
        return e;
    }
};

} // namespace vimo
