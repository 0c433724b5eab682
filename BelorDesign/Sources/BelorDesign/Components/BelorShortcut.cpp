/*
 * Translates a shortcut's modifier set to and from Qt and X11 flags, and turns whole shortcuts
 * into glyphs or spoken words. Both texts put the modifiers first, in the order of one shared
 * table, and take the key's own text from BelorKeyLabels. They therefore follow the layout
 * provider in force at the time of the call.
 */
#include "BelorDesign/Components/BelorShortcut.h"

#include "BelorDesign/Components/BelorKeyLabels.h"

#include <array>

namespace vimo {

namespace {
struct NamedModifier {
    BelorShortcut::Modifiers modifier;
    const char16_t* keycap;
    const char* spoken;
};

// The row order is the display order for glyphs and spoken names alike, however the modifiers were
// pressed or inserted.
const std::array<NamedModifier, 4>& ordered() {
    static const std::array<NamedModifier, 4> rows{{
        {BelorShortcut::Modifiers::control(), u"\u2303", "Control"},
        {BelorShortcut::Modifiers::option(), u"\u2325", "Option"},
        {BelorShortcut::Modifiers::shift(), u"\u21E7", "Shift"},
        {BelorShortcut::Modifiers::command(), u"\u2318", "Command"},
    }};
    return rows;
}

constexpr quint32 kX11Shift = 1, kX11Control = 4, kX11Mod1 = 8, kX11Mod4 = 64;
} // namespace

BelorShortcut::Modifiers BelorShortcut::Modifiers::fromEventFlags(Qt::KeyboardModifiers flags) {
    Modifiers m;
    if (flags & Qt::ControlModifier)
        m.insert(control());
    if (flags & Qt::AltModifier)
        m.insert(option());
    if (flags & Qt::ShiftModifier)
        m.insert(shift());
    if (flags & Qt::MetaModifier)
        m.insert(command());
    return m;
}

// Only the four known modifiers are carried over, so other bits in the raw value are lost on a
// round trip.
Qt::KeyboardModifiers BelorShortcut::Modifiers::eventFlags() const {
    Qt::KeyboardModifiers f;
    if (contains(control()))
        f |= Qt::ControlModifier;
    if (contains(option()))
        f |= Qt::AltModifier;
    if (contains(shift()))
        f |= Qt::ShiftModifier;
    if (contains(command()))
        f |= Qt::MetaModifier;
    return f;
}

BelorShortcut::Modifiers BelorShortcut::Modifiers::fromX11State(quint32 state) {
    Modifiers m;
    if (state & kX11Control)
        m.insert(control());
    if (state & kX11Mod1)
        m.insert(option());
    if (state & kX11Shift)
        m.insert(shift());
    if (state & kX11Mod4)
        m.insert(command());
    return m;
}

// Shift with command, for example, gives 1 | 64 = 65.
quint32 BelorShortcut::Modifiers::x11State() const {
    quint32 s = 0;
    if (contains(control()))
        s |= kX11Control;
    if (contains(option()))
        s |= kX11Mod1;
    if (contains(shift()))
        s |= kX11Shift;
    if (contains(command()))
        s |= kX11Mod4;
    return s;
}

QStringList BelorShortcut::Modifiers::keycaps() const {
    QStringList out;
    for (const auto& row : ordered())
        if (contains(row.modifier))
            out << QString::fromUtf16(row.keycap);
    return out;
}

QStringList BelorShortcut::Modifiers::spokenNames() const {
    QStringList out;
    for (const auto& row : ordered())
        if (contains(row.modifier))
            out << QString::fromLatin1(row.spoken);
    return out;
}

QStringList BelorShortcut::keycaps() const {
    return modifiers.keycaps() << BelorKeyLabels::label(keyCode);
}

QString BelorShortcut::compactDescription() const {
    return keycaps().join(QString());
}

QString BelorShortcut::spokenDescription() const {
    QStringList parts = modifiers.spokenNames();
    // Only named keys have a spoken name; others fall back to the keycap label, so control and
    // shift with key 122 read "Control Shift F1". The argument of value_or is evaluated either
    // way, so the label is looked up for named keys too.
    parts << BelorKeyLabels::spokenName(keyCode).value_or(BelorKeyLabels::label(keyCode));
    return parts.join(QLatin1Char(' '));
}

} // namespace vimo
