#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <Qt>

namespace vimo {

// One keyboard shortcut: a virtual key code (see KeyCodeTable) and modifier keys. For global shortcuts command is
// the Super key and control the Ctrl key.
struct BelorShortcut {
    class Modifiers {
    public:
        static constexpr qint64 controlRaw = 1;
        static constexpr qint64 optionRaw = 2;
        static constexpr qint64 shiftRaw = 4;
        static constexpr qint64 commandRaw = 8;

        constexpr Modifiers() = default;
        constexpr explicit Modifiers(qint64 raw) : raw_(raw) {}
        static Modifiers fromRawValue(qint64 raw) { return Modifiers(raw); }

        static constexpr Modifiers control() { return Modifiers(controlRaw); }
        static constexpr Modifiers option() { return Modifiers(optionRaw); }
        static constexpr Modifiers shift() { return Modifiers(shiftRaw); }
        static constexpr Modifiers command() { return Modifiers(commandRaw); }

        // From a key event's modifiers: Meta (Super) is command, Ctrl is control, Alt is option; keypad and group
        // switch flags are ignored.
        static Modifiers fromEventFlags(Qt::KeyboardModifiers flags);
        Qt::KeyboardModifiers eventFlags() const;
        // From and to an X11 modifier state (Shift 1, Control 4, Mod1/Alt 8, Mod4/Super 64); Lock, NumLock and the
        // other bits are ignored.
        static Modifiers fromX11State(quint32 state);
        quint32 x11State() const;

        constexpr qint64 rawValue() const { return raw_; }
        constexpr bool isEmpty() const { return raw_ == 0; }
        constexpr bool contains(Modifiers m) const { return (raw_ & m.raw_) == m.raw_; }
        constexpr bool isSubset(Modifiers of) const { return (raw_ & ~of.raw_) == 0; }
        constexpr bool isSuperset(Modifiers of) const { return of.isSubset(*this); }
        constexpr Modifiers united(Modifiers m) const { return Modifiers(raw_ | m.raw_); }
        constexpr Modifiers intersected(Modifiers m) const { return Modifiers(raw_ & m.raw_); }
        constexpr Modifiers symmetricDifference(Modifiers m) const { return Modifiers(raw_ ^ m.raw_); }
        constexpr Modifiers subtracting(Modifiers m) const { return Modifiers(raw_ & ~m.raw_); }
        void insert(Modifiers m) { raw_ |= m.raw_; }
        void remove(Modifiers m) { raw_ &= ~m.raw_; }
        constexpr Modifiers operator|(Modifiers m) const { return united(m); }
        constexpr Modifiers operator&(Modifiers m) const { return intersected(m); }

        // Glyphs and spoken names, always in the order control, option, shift, command.
        QStringList keycaps() const;
        QStringList spokenNames() const;

        constexpr bool operator==(const Modifiers&) const = default;

    private:
        qint64 raw_ = 0;
    };

    quint16 keyCode = 0;
    Modifiers modifiers;

    QStringList keycaps() const;
    QString compactDescription() const;
    QString spokenDescription() const;

    bool operator==(const BelorShortcut&) const = default;
};

inline size_t qHash(const BelorShortcut& s, size_t seed = 0) {
    return qHashMulti(seed, s.keyCode, s.modifiers.rawValue());
}

} // namespace vimo

template <> struct std::hash<vimo::BelorShortcut> {
    size_t operator()(const vimo::BelorShortcut& s) const noexcept { return vimo::qHash(s); }
};
