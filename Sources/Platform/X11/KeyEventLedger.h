#pragma once

#include <QList>
#include <mutex>

namespace vimo {

// What the program itself posted, so the event tap can tell its own keystrokes from the user's. X events carry no
// free user-data field, so each posted key press is entered here (key, XTEST device, deadline) and is recognised
// at most once on each of the tap's two paths: the raw key stream and the Ctrl+V grab.
class KeyEventLedger final {
public:
    // How long a posted key may take to come back through the server before it no longer counts as ours.
    static constexpr double kLifetime = 1.0;

    void record(quint32 keyCode, int deviceID, bool expectGrab, double now) {
        std::lock_guard guard(mutex_);
        prune(now);
        entries_.append(Entry{keyCode, deviceID, now + kLifetime, true, expectGrab});
    }

    // A raw key press from `deviceID`: true (and spent) when it matches something we posted.
    bool takeRaw(quint32 keyCode, int deviceID, double now) { return take(keyCode, deviceID, now, &Entry::raw); }
    // The grabbed Ctrl+V press: true (and spent) when it is one we posted.
    bool takeGrabbed(quint32 keyCode, int deviceID, double now) { return take(keyCode, deviceID, now, &Entry::grab); }

    int pendingCount(double now) {
        std::lock_guard guard(mutex_);
        prune(now);
        return int(entries_.size());
    }

private:
    struct Entry {
        quint32 keyCode;
        int deviceID;
        double deadline;
        bool raw;
        bool grab;
    };

    bool take(quint32 keyCode, int deviceID, double now, bool Entry::*channel) {
        std::lock_guard guard(mutex_);
        prune(now);
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.keyCode == keyCode && e.deviceID == deviceID && e.*channel) {
                e.*channel = false;
                if (!e.raw && !e.grab)
                    entries_.removeAt(i);
                return true;
            }
        }
        return false;
    }

    void prune(double now) {
        entries_.removeIf([now](const Entry& e) { return e.deadline < now; });
    }

    std::mutex mutex_;
    QList<Entry> entries_;
};

} // namespace vimo
