#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace vimo {

// One key press as the panel's key map reads it: the virtual key code (KeyCodeTable's numbering: 36 is Return,
// 125 the down arrow), the modifiers held, and the characters the key types without modifiers.
//
// The modifiers are Qt's, with their Linux meaning: Ctrl is the panel's command key, Alt its option key, Meta
// (Super) its control key. Keypad, group-switch, Lock and NumLock flags never matter to the map.
struct PanelKeyEvent {
    // A key KeyCodeTable does not know; only its characters can make it one of the panel's keys.
    static constexpr quint16 kUnknownKeyCode = 0xFFFF;

    quint16 keyCode = kUnknownKeyCode;
    Qt::KeyboardModifiers modifierFlags;
    QString characters; // empty when the key types nothing

    // From an X keysym (what QKeyEvent::nativeVirtualKey() holds on xcb) and the event's modifiers. The keysym is
    // the one the layout gives for the modifiers held; with Shift held it is taken back to its unshifted key.
    static PanelKeyEvent fromKeysym(quint32 keysym, Qt::KeyboardModifiers modifiers);
    // From a key event. QKeyEvent::text() is no use here: with Ctrl held it is a control code. Events without a
    // native keysym (the offscreen platform) fall back to Qt's key.
    static PanelKeyEvent fromKeyEvent(const QKeyEvent& event);

    friend bool operator==(const PanelKeyEvent&, const PanelKeyEvent&) = default;
};

} // namespace vimo
