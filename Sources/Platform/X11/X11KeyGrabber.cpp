#include "Platform/X11/X11KeyGrabber.h"

#include "Core/Logging.h"
#include "Platform/X11/XInputOwnGrab.h"

#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>
// xkb.h names a field "explicit"; keep it out of the C++ keyword's way.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace vimo {

namespace {

constexpr quint32 kShift = 1, kControl = 4, kAlt = 8, kSuper = 64;

struct PassiveGrab {
    xcb_window_t root = 0;
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;
    bool operator==(const PassiveGrab&) const = default;
};

struct Entry {
    KeyGrab combination;
    KeyGrabStatus status = KeyGrabStatus::unavailable;
    QList<PassiveGrab> grabs;
    uint16_t mask = 0; // the real modifier mask of the combination, lock states aside
    std::optional<xcb_keycode_t> held;
};

} // namespace

struct X11KeyGrabber::Impl {
    X11KeyGrabber& owner;
    xcb_connection_t* c = nullptr;
    QList<xcb_window_t> roots;
    xcb_key_symbols_t* symbols = nullptr;
    uint16_t numLock = 0;
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
    uint8_t xkbFirstEvent = 0;
    QHash<QString, Entry> entries;
    // Without detectable auto-repeat a held key comes as releases and presses with the same time; with it (the
    // usual case) only as presses, and such a pair is two quick presses, as XTest sends them.
    bool detectableAutoRepeat = false;
    struct Release {
        xcb_keycode_t keycode;
        xcb_timestamp_t time;
    };
    std::optional<Release> lastRelease;
    QObject context;
    bool regrabPending = false;

    explicit Impl(X11KeyGrabber& o) : owner(o) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        c = x11 ? x11->connection() : nullptr;
        if (!c || xcb_connection_has_error(c)) {
            c = nullptr;
            qCWarning(lcApp, "No X11 connection: global shortcuts are off");
            return;
        }
        for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
            roots.append(it.data->root);
        // Qt asks for detectable auto-repeat too; asked again here because the held-key bookkeeping relies on it.
        if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id); xkb && xkb->present) {
            xkbFirstEvent = xkb->first_event;
            std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
            const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            xcb_xkb_per_client_flags_reply_t* r = xcb_xkb_per_client_flags_reply(
                c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr);
            detectableAutoRepeat = r && (r->value & flag);
            std::free(r);
        }
        readMapping();
    }

    ~Impl() {
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    void readMapping() {
        if (symbols)
            xcb_key_symbols_free(symbols);
        symbols = xcb_key_symbols_alloc(c);
        numLock = 0;
        alt = XCB_MOD_MASK_1;
        super = XCB_MOD_MASK_4;
        xcb_get_modifier_mapping_reply_t* r = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
        if (!r || !symbols) {
            std::free(r);
            return;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
        const int perModifier = r->keycodes_per_modifier;
        bool altFound = false, superFound = false;
        // Mod1 to Mod5 (indices 3 to 7): which of them NumLock, Alt and Super are on in this mapping.
        for (int mod = 3; mod < 8; ++mod) {
            const uint16_t bit = uint16_t(1u << mod);
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = codes[mod * perModifier + k];
                if (!code)
                    continue;
                for (int column = 0; column < 4; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, column);
                    if (sym == XKB_KEY_Num_Lock)
                        numLock |= bit;
                    else if ((sym == XKB_KEY_Super_L || sym == XKB_KEY_Super_R) && !superFound)
                        super = bit, superFound = true;
                    else if ((sym == XKB_KEY_Alt_L || sym == XKB_KEY_Alt_R) && !altFound)
                        alt = bit, altFound = true;
                }
            }
        }
        std::free(r);
    }

    QList<xcb_keycode_t> keycodes(quint32 keysym) const {
        QList<xcb_keycode_t> out;
        if (!symbols || !keysym)
            return out;
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym)) {
            for (xcb_keycode_t* k = found; *k != XCB_NO_SYMBOL; ++k)
                if (!out.contains(*k))
                    out.append(*k);
            std::free(found);
        }
        return out;
    }

    uint16_t realMask(quint32 logical) const {
        uint16_t m = 0;
        if (logical & kShift)
            m |= XCB_MOD_MASK_SHIFT;
        if (logical & kControl)
            m |= XCB_MOD_MASK_CONTROL;
        if (logical & kAlt)
            m |= alt;
        if (logical & kSuper)
            m |= super;
        return m;
    }

    uint16_t lockMask() const { return uint16_t(XCB_MOD_MASK_LOCK | numLock); }

    QList<PassiveGrab> variants(const KeyGrab& combination) const {
        QList<PassiveGrab> out;
        const uint16_t mask = realMask(combination.modifiers);
        QList<uint16_t> locks{0, XCB_MOD_MASK_LOCK};
        if (numLock)
            locks << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);
        for (xcb_window_t root : roots)
            for (xcb_keycode_t code : keycodes(combination.keysym))
                for (uint16_t lock : locks)
                    out.append({root, code, uint16_t(mask | lock)});
        return out;
    }

    bool heldByAnother(const PassiveGrab& grab, const QString& except) const {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            if (it.key() != except && it->grabs.contains(grab))
                return true;
        return false;
    }

    bool isOurs(const PassiveGrab& grab) const { return heldByAnother(grab, QString()); }

    void setHeld(Entry& entry, std::optional<xcb_keycode_t> key) {
        if (entry.held.has_value() == key.has_value()) {
            entry.held = key;
            return;
        }
        entry.held = key;
        if (key)
            x11::ownKeyboardGrabActive().fetch_add(1);
        else
            x11::ownKeyboardGrabActive().fetch_sub(1);
    }

    // Sends the grabs in one go and then reads each answer: one round trip, not one per variant.
    QList<std::optional<uint8_t>> send(const QList<PassiveGrab>& grabs) {
        QList<xcb_void_cookie_t> cookies;
        for (const PassiveGrab& g : grabs)
            cookies.append(
                xcb_grab_key_checked(c, 0, g.root, g.modifiers, g.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        QList<std::optional<uint8_t>> errors;
        for (const xcb_void_cookie_t& cookie : cookies) {
            xcb_generic_error_t* e = xcb_request_check(c, cookie);
            errors.append(e ? std::optional<uint8_t>(e->error_code) : std::nullopt);
            std::free(e);
        }
        return errors;
    }

    void ungrabAll(const QString& name, const QList<PassiveGrab>& grabs) {
        for (const PassiveGrab& g : grabs)
            if (!heldByAnother(g, name))
                xcb_ungrab_key(c, g.keycode, g.root, g.modifiers);
        if (!grabs.isEmpty())
            xcb_flush(c);
    }

    void release(const QString& name, Entry& entry) {
        setHeld(entry, std::nullopt);
        const QList<PassiveGrab> old = std::exchange(entry.grabs, {});
        ungrabAll(name, old);
    }

    // Grabs what the entry's combination needs under the current mapping. Grabs it already holds are kept as they
    // are rather than released and made again: a press in between would reach the focused window.
    KeyGrabStatus apply(const QString& name, Entry& entry) {
        entry.mask = realMask(entry.combination.modifiers);
        const QList<PassiveGrab> wanted = c ? variants(entry.combination) : QList<PassiveGrab>();
        if (wanted.isEmpty()) {
            release(name, entry);
            return entry.status = KeyGrabStatus::unavailable;
        }
        QList<PassiveGrab> stale, added;
        for (const PassiveGrab& g : entry.grabs)
            if (!wanted.contains(g))
                stale.append(g);
        for (const PassiveGrab& g : wanted)
            if (!entry.grabs.contains(g))
                added.append(g);
        entry.grabs = wanted;
        if (entry.held && !std::any_of(wanted.cbegin(), wanted.cend(),
                                       [&](const PassiveGrab& g) { return g.keycode == *entry.held; }))
            setHeld(entry, std::nullopt);
        ungrabAll(name, stale);
        const QList<std::optional<uint8_t>> errors = send(added);
        bool taken = false, failed = false;
        for (const std::optional<uint8_t>& e : errors) {
            taken = taken || (e && *e == XCB_ACCESS);
            failed = failed || (e && *e != XCB_ACCESS);
        }
        if (taken || failed) {
            release(name, entry); // all lock states or none
            return entry.status = taken ? KeyGrabStatus::taken : KeyGrabStatus::unavailable;
        }
        return entry.status = KeyGrabStatus::grabbed;
    }

    Entry* entryFor(xcb_keycode_t keycode, uint16_t state, QString* name) {
        const uint16_t mods = uint16_t(state & 0xff & ~lockMask());
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->mask != mods)
                continue;
            for (const PassiveGrab& g : it->grabs)
                if (g.keycode == keycode) {
                    *name = it.key();
                    return &it.value();
                }
        }
        return nullptr;
    }

    Entry* heldEntry(xcb_keycode_t keycode) {
        for (Entry& e : entries)
            if (e.held == keycode)
                return &e;
        return nullptr;
    }

    // Our active grab ended without the key's release reaching us (one of our windows took the keyboard and let it
    // go): the key no longer counts as held, or the secure-input probe would ignore a real prompt from now on.
    void forgetHeld() {
        for (Entry& e : entries)
            setHeld(e, std::nullopt);
    }

    bool keyPress(const xcb_key_press_event_t* ev) {
        // While one of our grabs is active every key event comes to the root window; one anywhere else means it
        // is over.
        if (!(roots.contains(ev->event) && ev->event == ev->root)) {
            forgetHeld();
            return false;
        }
        if (heldEntry(ev->detail))
            return true; // auto-repeat of a held hotkey
        QString name;
        Entry* entry = entryFor(ev->detail, ev->state, &name);
        if (!entry)
            return true; // another key while our grab is active: ours, and nothing to do
        const bool repeat =
            !detectableAutoRepeat && lastRelease && lastRelease->keycode == ev->detail && lastRelease->time == ev->time;
        lastRelease.reset();
        setHeld(*entry, ev->detail);
        if (!repeat && owner.onPressed)
            owner.onPressed(name, ev->time);
        return true;
    }

    bool keyRelease(const xcb_key_release_event_t* ev) {
        const bool atRoot = roots.contains(ev->event) && ev->event == ev->root;
        if (Entry* entry = heldEntry(ev->detail)) {
            setHeld(*entry, std::nullopt);
            lastRelease = Release{ev->detail, ev->time};
        } else if (!atRoot) {
            forgetHeld();
        }
        return atRoot;
    }

    void scheduleRegrab() {
        if (regrabPending)
            return;
        regrabPending = true;
        QMetaObject::invokeMethod(
            &context,
            [this] {
                regrabPending = false;
                regrab();
            },
            Qt::QueuedConnection);
    }

    void regrab() {
        readMapping();
        QList<std::pair<QString, KeyGrabStatus>> results;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            results.append({it.key(), apply(it.key(), it.value())});
        for (const auto& [name, status] : results)
            if (owner.onRegrabbed)
                owner.onRegrabbed(name, status);
    }
};

X11KeyGrabber::X11KeyGrabber() : d_(std::make_unique<Impl>(*this)) {
    if (d_->c)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrabber::~X11KeyGrabber() {
    if (!d_->c)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    for (auto it = d_->entries.begin(); it != d_->entries.end(); ++it)
        d_->release(it.key(), it.value());
    d_->entries.clear();
}

KeyGrabStatus X11KeyGrabber::grab(const QString& name, const KeyGrab& combination) {
    Entry& entry = d_->entries[name];
    entry.combination = combination;
    return d_->apply(name, entry);
}

void X11KeyGrabber::ungrab(const QString& name) {
    auto it = d_->entries.find(name);
    if (it == d_->entries.end())
        return;
    d_->release(name, it.value());
    d_->entries.erase(it);
}

bool X11KeyGrabber::isTakenByAnotherProgram(const KeyGrab& combination) {
    if (!d_->c)
        return false;
    // Grabbing is the only way to ask; what we get is given back at once. Our own grabs stay untouched (grabbing
    // them again would succeed, and ungrabbing them would lose them).
    QList<PassiveGrab> probes;
    for (const PassiveGrab& g : d_->variants(combination))
        if (!d_->isOurs(g))
            probes.append(g);
    const QList<std::optional<uint8_t>> errors = d_->send(probes);
    bool taken = false;
    for (qsizetype i = 0; i < probes.size(); ++i) {
        if (!errors[i])
            xcb_ungrab_key(d_->c, probes[i].keycode, probes[i].root, probes[i].modifiers);
        else if (*errors[i] == XCB_ACCESS)
            taken = true;
    }
    xcb_flush(d_->c);
    return taken;
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!d_->c || eventType != "xcb_generic_event_t" || !message)
        return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = ev->response_type & 0x7f;
    switch (type) {
    case XCB_KEY_PRESS:
        return d_->keyPress(reinterpret_cast<xcb_key_press_event_t*>(ev));
    case XCB_KEY_RELEASE:
        return d_->keyRelease(reinterpret_cast<xcb_key_release_event_t*>(ev));
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        // The end of an active grab; while one of ours is active no other client's can end.
        if (reinterpret_cast<xcb_focus_in_event_t*>(ev)->mode == XCB_NOTIFY_MODE_UNGRAB)
            d_->forgetHeld();
        return false;
    case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<xcb_mapping_notify_event_t*>(ev)->request != XCB_MAPPING_POINTER)
            d_->scheduleRegrab();
        return false; // Qt reads it too
    default:
        // An XKB keymap change: a client that uses XKB (Qt's connection does) gets these instead of the core
        // MappingNotify for some changes.
        if (d_->xkbFirstEvent && type == d_->xkbFirstEvent) {
            const uint8_t xkbType = reinterpret_cast<uint8_t*>(ev)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                d_->scheduleRegrab();
        }
        return false;
    }
}

} // namespace vimo
