#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace vimo {

// A key combination as the X server sees it: a keysym, turned into the current layout's keycodes when it is
// grabbed, and the modifier state bits Shift 1, Control 4, Alt 8 and Super 64 (where the modifier mapping puts
// Alt and Super is the grabber's business).
struct KeyGrab {
    quint32 keysym = 0;
    quint32 modifiers = 0;

    friend bool operator==(const KeyGrab&, const KeyGrab&) = default;
};

enum class KeyGrabStatus {
    grabbed,     // its presses come to us from anywhere on the desktop
    taken,       // another program holds the combination; it reaches that program, never us
    unavailable, // no display, or no key of the current layout types the keysym
};

// Global key grabs under names. GUI thread only.
class GlobalKeyGrabbing {
public:
    virtual ~GlobalKeyGrabbing() = default;

    // Grabs the combination under `name`, releasing what the name held before. A combination that another
    // program holds in any lock state is not grabbed at all: it would work with NumLock on and not without.
    virtual KeyGrabStatus grab(const QString& name, const KeyGrab& combination) = 0;
    virtual void ungrab(const QString& name) = 0;
    // Whether another program holds the combination now; one of our own grabs is not another program's.
    virtual bool isTakenByAnotherProgram(const KeyGrab& combination) = 0;

    // One call per press of a grabbed combination: a key held down and repeating is one press. `time` is the
    // press's server time, for taking the focus on the user's behalf.
    std::function<void(const QString& name, quint32 time)> onPressed;
    // A grab made again after the keyboard mapping changed, with how it went.
    std::function<void(const QString& name, KeyGrabStatus status)> onRegrabbed;
};

} // namespace vimo
