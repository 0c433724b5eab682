#pragma once

#include "Platform/GlobalKeyGrabbing.h"

#include <QHash>
#include <QList>

namespace vimo::test {

// Global key grabs without an X server: combinations listed in `heldByOthers` are taken, those in `unavailable`
// have no key; press() stands for the user pressing a name's combination.
class FakeKeyGrabber final : public GlobalKeyGrabbing {
public:
    KeyGrabStatus grab(const QString& name, const KeyGrab& combination) override {
        grabs.remove(name);
        if (unavailable.contains(combination))
            return KeyGrabStatus::unavailable;
        if (heldByOthers.contains(combination))
            return KeyGrabStatus::taken;
        grabs.insert(name, combination);
        return KeyGrabStatus::grabbed;
    }
    void ungrab(const QString& name) override { grabs.remove(name); }
    bool isTakenByAnotherProgram(const KeyGrab& combination) override {
        ++probes;
        return heldByOthers.contains(combination);
    }

    // True when the press reached a grab.
    bool press(const KeyGrab& combination, quint32 time = 1) {
        for (auto it = grabs.cbegin(); it != grabs.cend(); ++it)
            if (*it == combination) {
                if (onPressed)
                    onPressed(it.key(), time);
                return true;
            }
        return false;
    }

    QHash<QString, KeyGrab> grabs;
    QList<KeyGrab> heldByOthers;
    QList<KeyGrab> unavailable;
    int probes = 0;
};

} // namespace vimo::test
