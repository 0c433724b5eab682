/*
 * Describes what the update service is doing at the moment as a case plus the payload that belongs
 * to it. The factories start from a default state and set only their own field, and equality
 * compares the case and then that field alone.
 */
#pragma once

#include "BelorUpdater/Public/UpdaterError.h"

#include <QString>

namespace vimo {

// The update service's current state; a service starts idle.
struct UpdaterState {
    enum class Kind { downloading, readyToInstall, error, idle, checking };

    Kind kind = Kind::idle;
    double fraction = 0; // downloading
    QString version;     // readyToInstall
    UpdaterError error;  // error

    static UpdaterState downloading(double fraction) {
        UpdaterState s;
        s.kind = Kind::downloading;
        s.fraction = fraction;
        return s;
    }
    static UpdaterState readyToInstall(QString version) {
        UpdaterState s;
        s.kind = Kind::readyToInstall;
        s.version = std::move(version);
        return s;
    }
    // Produces Kind::error; a member function could not share its name with the error field.
    static UpdaterState failed(UpdaterError error) {
        UpdaterState s;
        s.kind = Kind::error;
        s.error = std::move(error);
        return s;
    }
    // A default-built state is already idle, so there is nothing to set.
    static UpdaterState idle() { return {}; }
    static UpdaterState checking() {
        UpdaterState s;
        s.kind = Kind::checking;
        return s;
    }

    friend bool operator==(const UpdaterState& a, const UpdaterState& b) {
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Kind::downloading:
            // Exact comparison, so the smallest change in the fraction makes a different state.
            return a.fraction == b.fraction;
        case Kind::readyToInstall:
            return a.version == b.version;
        case Kind::error:
            return a.error == b.error;
        case Kind::idle:
        case Kind::checking:
            return true;
        }
        return true;
    }
};

} // namespace vimo
