#include "Views/Panel/Logic/PanelKeyEvent.h"

#include "BelorDesign/Components/KeyCodeTable.h"

#include <QKeyEvent>
#include <array>
#include <optional>

namespace vimo {

namespace {

struct KeypadKey {
    quint32 keysym;
    quint16 keyCode;
    char16_t character;
};

// The keypad types the same whatever NumLock says: with NumLock off X reports its navigation keysyms (KP_End for
// the 1 key), with it on the digits. Both name the keypad key and its character here.
constexpr std::array kKeypad{
    KeypadKey{0xffb0, 82, u'0'}, KeypadKey{0xffb1, 83, u'1'}, KeypadKey{0xffb2, 84, u'2'}, KeypadKey{0xffb3, 85, u'3'},
    KeypadKey{0xffb4, 86, u'4'}, KeypadKey{0xffb5, 87, u'5'}, KeypadKey{0xffb6, 88, u'6'}, KeypadKey{0xffb7, 89, u'7'},
    KeypadKey{0xffb8, 91, u'8'}, KeypadKey{0xffb9, 92, u'9'}, KeypadKey{0xffae, 65, u'.'}, KeypadKey{0xffaa, 67, u'*'},
    KeypadKey{0xffab, 69, u'+'}, KeypadKey{0xffad, 78, u'-'}, KeypadKey{0xffaf, 75, u'/'}, KeypadKey{0xffbd, 81, u'='},
    KeypadKey{0xff9e, 82, u'0'}, KeypadKey{0xff9c, 83, u'1'}, KeypadKey{0xff99, 84, u'2'}, KeypadKey{0xff9b, 85, u'3'},
    KeypadKey{0xff96, 86, u'4'}, KeypadKey{0xff9d, 87, u'5'}, KeypadKey{0xff98, 88, u'6'}, KeypadKey{0xff95, 89, u'7'},
    KeypadKey{0xff97, 91, u'8'}, KeypadKey{0xff9a, 92, u'9'}, KeypadKey{0xff9f, 65, u'.'},
};

std::optional<KeypadKey> keypadKey(quint32 keysym) {
    for (const KeypadKey& k : kKeypad)
        if (k.keysym == keysym)
            return k;
    return std::nullopt;
}

// The text a keysym types: Latin-1 keysyms are their code points, Unicode keysyms carry theirs above 0x1000000.
QString text(quint32 keysym) {
    if (const std::optional<char16_t> c = KeyCodeTable::character(keysym))
        return QString(QChar(*c));
    if (keysym >= 0x1000100 && keysym <= 0x110ffff) {
        const char32_t scalar = char32_t(keysym - 0x1000000);
        return QString::fromUcs4(&scalar, 1);
    }
    return {};
}

} // namespace

PanelKeyEvent PanelKeyEvent::fromKeysym(quint32 keysym, Qt::KeyboardModifiers modifiers) {
    PanelKeyEvent event;
    event.modifierFlags = modifiers;
    if (const std::optional<KeypadKey> keypad = keypadKey(keysym)) {
        event.keyCode = keypad->keyCode;
        event.characters = QString(QChar(keypad->character));
        return event;
    }
    const std::optional<quint16> code = KeyCodeTable::keyCode(keysym);
    event.keyCode = code.value_or(kUnknownKeyCode);
    // Without Shift the layout's keysym already is the unshifted one, in any layout; with Shift only the table's
    // own (U.S.) key can say what the key types unshifted.
    quint32 unshifted = keysym;
    if (modifiers.testFlag(Qt::ShiftModifier) && code)
        unshifted = KeyCodeTable::keysym(*code).value_or(keysym);
    event.characters = text(unshifted);
    // Caps Lock gives the upper-case keysym; without modifiers the key types the lower-case letter.
    if (event.characters.size() == 1 && event.characters.at(0).isUpper() && !modifiers.testFlag(Qt::ShiftModifier))
        event.characters = event.characters.toLower();
    return event;
}

PanelKeyEvent PanelKeyEvent::fromKeyEvent(const QKeyEvent& event) {
    quint32 keysym = event.nativeVirtualKey();
    if (keysym == 0)
        keysym = KeyCodeTable::keysymFromQtKey(event.key()).value_or(0);
    if (keysym == 0) {
        PanelKeyEvent unknown;
        unknown.modifierFlags = event.modifiers();
        return unknown;
    }
    return fromKeysym(keysym, event.modifiers());
}

} // namespace vimo
