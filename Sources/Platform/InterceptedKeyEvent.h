#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vimo {

// The value the event tap puts on events the program posted itself (X events have no user-data field; the tap
// fills it in from the ledger of posted keys).
inline constexpr qint64 kOwnEventMarker = 0x56494D4F;

// Modifier flags in the program's key model: Ctrl is the Command key of the paste keystroke, Alt is Option,
// Super is Control, Caps Lock is the alpha-shift lock.
namespace EventFlags {
inline constexpr quint64 alphaShift = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
// Only these take part in recognising a shortcut; locks do not.
inline constexpr quint64 shortcutMask = 0x1E0000;
} // namespace EventFlags

// One key press seen by the event tap.
struct InterceptedKeyEvent {
    // Where the press came from, by its XInput source device.
    enum class Origin { hardware, xtest, own };

    qint64 keyCode = 0;                // X keycode; V is whatever VKeyCodeResolver answers for the current layout
    quint64 flags = 0;                 // EventFlags
    qint64 userData = 0;               // kOwnEventMarker for the program's own posted keys, else 0
    std::optional<QString> characters; // what the key types with Shift and locks but without Ctrl
    bool isRepeat = false;
    // 0 for a keyboard; X does not say which program sent a synthetic (XTest) key, so those read -1.
    qint64 sourceProcessID = 0;
    Origin origin = Origin::hardware;
    int sourceDeviceID = 0; // the XInput slave device
    quint32 xModifiers = 0; // the X core modifier state at the press
    bool grabbed = false;   // the Ctrl+V grab holds it: the answer to onKeyDown decides whether it is delivered
    // Seconds a grabbed press waited for the thread that decides, so that this time counts against the decision too.
    double queuedFor = 0;

    bool operator==(const InterceptedKeyEvent&) const = default;
};

} // namespace vimo
