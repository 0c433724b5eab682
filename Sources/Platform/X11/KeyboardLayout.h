#pragma once

#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vimo {

// What the key-code resolver needs from the keyboard layout. Key codes are X keycodes (8 to 255).
class KeyboardLayoutReading {
public:
    virtual ~KeyboardLayoutReading() = default;
    // Names the layout currently in use; changes whenever the layout, its group or its key map changes.
    virtual std::optional<QString> inputSourceID() const = 0;
    // The character the key types in the current ASCII-capable group without Shift, or absent.
    virtual std::optional<QString> character(quint16 keyCode) const = 0;
};

// Finds the key that types "v", once per layout, so the paste keystroke lands on V whatever the layout.
class VKeyCodeResolver final {
public:
    static constexpr quint16 kFirstKeyCode = 8;
    static constexpr quint16 kLastKeyCode = 255;
    // The evdev V key (KEY_V 47 + 8), the V of a US layout.
    static constexpr quint16 kFallbackKeyCode = 55;

    explicit VKeyCodeResolver(KeyboardLayoutReading& layout) : layout_(layout) {}

    // Safe from any thread.
    quint16 keyCode();

private:
    KeyboardLayoutReading& layout_;
    std::mutex lock_;
    std::optional<std::pair<std::optional<QString>, quint16>> cached_;
};

// The X keyboard layout through xkbcommon-x11, on a connection of its own. XKB map and state notifications are
// read on every query, so a layout or group switch is seen by the next paste. Without a display both answers are
// absent and the resolver falls back to the evdev V.
class SystemKeyboardLayout final : public KeyboardLayoutReading {
public:
    // `displayName` empty: $DISPLAY.
    explicit SystemKeyboardLayout(const QByteArray& displayName = {});
    ~SystemKeyboardLayout() override;

    std::optional<QString> inputSourceID() const override;
    std::optional<QString> character(quint16 keyCode) const override;

    // X keycode of the first key whose keysym is `keysym` in any group at level 0, or 0.
    quint16 keyCodeForKeysym(quint32 keysym) const;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
