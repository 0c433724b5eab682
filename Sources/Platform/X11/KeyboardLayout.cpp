/*
 * Finds the keycode that types "v" in the keyboard layout the X server uses now. The resolver asks
 * the layout for its id and scans the keycodes only when that id differs from the cached one. The
 * system layout keeps an xkbcommon keymap and state read from the server and chooses the group to
 * look keys up in. The id must be asked for before the characters, because that call takes in
 * pending layout changes and the character lookup does not.
 */
#include "Platform/X11/KeyboardLayout.h"

#include "Platform/X11/XConnection.h"

#include <cstdlib>
// xkb.h names a field "explicit"; keep it out of the C++ keyword's way.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace vimo {

quint16 VKeyCodeResolver::keyCode() {
    const std::optional<QString> source = layout_.inputSourceID();
    std::lock_guard guard(lock_);
    // The outer optional tells whether anything is cached, the inner one whether the layout had an
    // id. An absent id is cached too, so a missing display does not cause a scan on every paste.
    if (cached_ && cached_->first == source)
        return cached_->second;
    quint16 code = kFallbackKeyCode;
    for (int candidate = kFirstKeyCode; candidate <= kLastKeyCode; ++candidate) {
        const std::optional<QString> c = layout_.character(quint16(candidate));
        // The lowest matching keycode wins; when none matches, the fallback stays.
        if (c && c->toLower() == QLatin1String("v")) {
            code = quint16(candidate);
            break;
        }
    }
    cached_ = std::make_pair(source, code);
    return code;
}

// `keymap` and `state` are set and cleared together, so testing either one is enough. The methods
// rely on the caller holding `mutex`.
struct SystemKeyboardLayout::Impl {
    mutable std::mutex mutex;
    x11::XConnection c;
    int32_t deviceID = -1;
    uint8_t xkbEventBase = 0;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    quint64 generation = 0;

    explicit Impl(const QByteArray& display) {
        if (!c.connect(display))
            return;
        if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase,
                                         nullptr)) {
            // Without XKB the connection is dropped, so reload and drain do nothing and the
            // queries find no state.
            c.disconnect();
            return;
        }
        deviceID = xkb_x11_get_core_keyboard_device_id(c);
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const uint16_t events =
            XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        // Selected before the first load, so a change made during it is queued and not missed.
        xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, mapParts, mapParts, nullptr);
        reload();
    }

    ~Impl() {
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
    }

    // Builds the new keymap and state completely before releasing the old pair, so a failed load
    // keeps the last working layout and its generation.
    void reload() {
        if (!c || deviceID < 0)
            return;
        xkb_keymap* newMap = xkb_x11_keymap_new_from_device(context, c, deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_state* newState = newMap ? xkb_x11_state_new_from_device(newMap, c, deviceID) : nullptr;
        if (!newState) {
            if (newMap)
                xkb_keymap_unref(newMap);
            return;
        }
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = newMap;
        state = newState;
        // Part of the layout id: a remapped key changes neither the layout's name nor its group,
        // yet the resolver must scan again.
        ++generation;
    }

    // Applies the XKB notifications that arrived since the last query; a dead connection reads as no layout.
    void drain() {
        if (!c)
            return;
        // One round trip first: a layout change another client just made is then already in our queue.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        bool rebuild = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // All XKB events share one event code and carry their kind in the second byte. The
            // mask drops the bit that marks events sent by another client.
            if ((event->response_type & 0x7f) == xkbEventBase) {
                const uint8_t xkbType = reinterpret_cast<uint8_t*>(event)[1];
                if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                    // Only noted here, so several notifications in one batch cost a single reload.
                    rebuild = true;
                } else if (xkbType == XCB_XKB_STATE_NOTIFY && state) {
                    auto* s = reinterpret_cast<xcb_xkb_state_notify_event_t*>(event);
                    // A group or modifier switch needs no new keymap. If a reload follows, it
                    // reads the state from the server again.
                    xkb_state_update_mask(state, s->baseMods, s->latchedMods, s->lockedMods, s->baseGroup,
                                          s->latchedGroup, s->lockedGroup);
                }
            }
            std::free(event);
        }
        // Polling returns null on a broken connection as well as on an empty queue, so the end of
        // the loop does not tell them apart.
        if (xcb_connection_has_error(c)) {
            if (state)
                xkb_state_unref(state);
            if (keymap)
                xkb_keymap_unref(keymap);
            state = nullptr;
            keymap = nullptr;
            c.disconnect();
            return;
        }
        if (rebuild)
            reload();
    }

    // The group the paste key is looked up in: the active one when it types Latin letters, else the first that
    // does (a Cyrillic or Greek layout usually has a Latin one beside it, and applications match Ctrl+V there).
    xkb_layout_index_t asciiGroup() const {
        // Needs a non-null state, which the callers check first.
        const xkb_layout_index_t active = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        auto typesLatin = [&](xkb_layout_index_t group) {
            const xkb_keycode_t min = xkb_keymap_min_keycode(keymap), max = xkb_keymap_max_keycode(keymap);
            for (xkb_keycode_t k = min; k <= max; ++k) {
                const xkb_keysym_t* syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(keymap, k, group, 0, &syms);
                // An unshifted "a" on some key stands for a Latin group. Keys with no symbol, or
                // several, at this level are passed over.
                if (n == 1 && syms[0] == XKB_KEY_a)
                    return true;
            }
            return false;
        };
        if (typesLatin(active))
            return active;
        // With Cyrillic as active group 0 and a US layout as group 1, group 0 has no "a" and 1 is
        // returned. With no Latin group the active one stays.
        const xkb_layout_index_t groups = xkb_keymap_num_layouts(keymap);
        for (xkb_layout_index_t g = 0; g < groups; ++g)
            if (typesLatin(g))
                return g;
        return active;
    }
};

SystemKeyboardLayout::SystemKeyboardLayout(const QByteArray& displayName) : d_(std::make_unique<Impl>(displayName)) {}
SystemKeyboardLayout::~SystemKeyboardLayout() = default;

std::optional<QString> SystemKeyboardLayout::inputSourceID() const {
    std::lock_guard guard(d_->mutex);
    d_->drain();
    if (!d_->state)
        return std::nullopt;
    const xkb_layout_index_t group = d_->asciiGroup();
    const char* name = xkb_keymap_layout_get_name(d_->keymap, group);
    // Reads like "English (US)#1@3"; a reload makes it end in @4. The group is the one asciiGroup
    // chose, so switching between a Cyrillic layout and the Latin one it falls back to leaves the
    // id, and the cached key, unchanged.
    return QStringLiteral("%1#%2@%3").arg(QString::fromUtf8(name ? name : "")).arg(group).arg(d_->generation);
}

// Does not read notifications, so the resolver's scan of up to 248 keycodes needs no round trips.
// It works on the layout that the last draining query left.
std::optional<QString> SystemKeyboardLayout::character(quint16 keyCode) const {
    std::lock_guard guard(d_->mutex);
    if (!d_->state)
        return std::nullopt;
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(d_->keymap, keyCode, d_->asciiGroup(), 0, &syms);
    if (n != 1)
        return std::nullopt;
    const uint32_t cp = xkb_keysym_to_utf32(syms[0]);
    // Keys such as Shift or the arrows have a keysym but no character, and give 0 here.
    if (cp == 0)
        return std::nullopt;
    const char32_t u = char32_t(cp);
    return QString::fromUcs4(&u, 1);
}

quint16 SystemKeyboardLayout::keyCodeForKeysym(quint32 keysym) const {
    std::lock_guard guard(d_->mutex);
    d_->drain();
    if (!d_->keymap)
        return 0;
    const xkb_keycode_t min = xkb_keymap_min_keycode(d_->keymap), max = xkb_keymap_max_keycode(d_->keymap);
    const xkb_layout_index_t groups = xkb_keymap_num_layouts(d_->keymap);
    // Groups are the outer loop: a match in group 0 wins over a lower keycode in group 1,
    // whichever group is active.
    for (xkb_layout_index_t g = 0; g < groups; ++g)
        for (xkb_keycode_t k = min; k <= max; ++k) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(d_->keymap, k, g, 0, &syms) == 1 && syms[0] == keysym)
                return quint16(k);
        }
    return 0;
}

} // namespace vimo
