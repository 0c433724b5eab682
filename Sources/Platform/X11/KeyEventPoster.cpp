#include "Platform/X11/KeyEventPoster.h"

#include "Core/Logging.h"
#include "Platform/X11/KeyEventLedger.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

namespace vimo {

namespace {
constexpr xcb_keycode_t kFallbackControl = 37; // evdev KEY_LEFTCTRL + 8
}

struct KeyEventPoster::Impl {
    std::mutex mutex;
    QByteArray display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = 0;
    xcb_atom_t pidAtom = 0;
    int xtestDevice = -1;
    bool hasXTest = false;

    explicit Impl(QByteArray d) : display(std::move(d)) {}
    ~Impl() { disconnect(); }

    void disconnect() {
        if (c)
            xcb_disconnect(c);
        c = nullptr;
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }

    bool ensure() {
        if (c && !xcb_connection_has_error(c))
            return true;
        disconnect();
        int screen = 0;
        c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
        if (xcb_connection_has_error(c)) {
            disconnect();
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.rem ? it.data->root : 0;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
        hasXTest = ext && ext->present;
        activeAtom = atom("_NET_ACTIVE_WINDOW");
        pidAtom = atom("_NET_WM_PID");
        xtestDevice = findXTestKeyboard();
        return root != 0;
    }

    int findXTestKeyboard() {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
        if (!ext || !ext->present)
            return -1;
        std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        xcb_input_xi_query_device_reply_t* r =
            xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!r)
            return -1;
        int found = -1;
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            const QByteArray name(xcb_input_xi_device_info_name(it.data),
                                  xcb_input_xi_device_info_name_length(it.data));
            if (name == "Virtual core XTEST keyboard")
                found = it.data->deviceid;
        }
        std::free(r);
        return found;
    }

    xcb_window_t windowProperty(xcb_window_t w, xcb_atom_t prop) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            value = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return value;
    }

    qint64 windowPid(xcb_window_t w) {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        qint64 pid = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            pid = *static_cast<uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        return pid;
    }

    // True when `w` is `ancestor` or lies below it.
    bool within(xcb_window_t w, xcb_window_t ancestor) {
        for (int depth = 0; w && depth < 64; ++depth) {
            if (w == ancestor)
                return true;
            if (w == root)
                return false;
            xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            if (!r)
                return false;
            w = r->parent;
            std::free(r);
        }
        return false;
    }

    // The keycode of the first key the server maps to Control.
    xcb_keycode_t controlKeyCode() {
        xcb_get_modifier_mapping_reply_t* r = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
        xcb_keycode_t code = kFallbackControl;
        if (r) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
            const int per = r->keycodes_per_modifier;
            for (int i = 0; i < per; ++i)
                if (codes[XCB_MAP_INDEX_CONTROL * per + i]) {
                    code = codes[XCB_MAP_INDEX_CONTROL * per + i];
                    break;
                }
            std::free(r);
        }
        return code;
    }
};

KeyEventPoster::KeyEventPoster(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock)
    : KeyEventPoster(resolver, ledger, clock, Options{}) {}

KeyEventPoster::KeyEventPoster(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock, Options options)
    : resolver_(resolver), ledger_(ledger), clock_(clock), options_(std::move(options)),
      d_(std::make_unique<Impl>(options_.displayName)) {}

KeyEventPoster::~KeyEventPoster() = default;

KeyEventPoster::Readiness KeyEventPoster::readiness() {
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure() || !d_->hasXTest)
        return Readiness::noDisplay;
    xcb_connection_t* c = d_->c;
    xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = f ? f->focus : 0;
    std::free(f);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == d_->root)
        return Readiness::focusElsewhere;
    // With a window manager the focus must have arrived in the window it made active; without one, any focus.
    const xcb_window_t active = d_->activeAtom ? d_->windowProperty(d_->root, d_->activeAtom) : 0;
    if (active && !d_->within(focus, active))
        return Readiness::focusElsewhere;
    if (!options_.allowOwnWindow && d_->pidAtom && d_->windowPid(active ? active : focus) == qint64(::getpid()))
        return Readiness::focusElsewhere;
    xcb_query_keymap_reply_t* k = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!k)
        return Readiness::noDisplay;
    bool down = false;
    for (uint8_t byte : k->keys)
        down = down || byte != 0;
    std::free(k);
    return down ? Readiness::keysDown : Readiness::ready;
}

bool KeyEventPoster::postNow() {
    const quint16 v = resolver_.keyCode();
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure() || !d_->hasXTest)
        return false;
    xcb_connection_t* c = d_->c;
    const xcb_keycode_t control = d_->controlKeyCode();
    const double now = clock_.now();
    ledger_.record(control, d_->xtestDevice, false, now);
    ledger_.record(v, d_->xtestDevice, true, now);
    const std::pair<uint8_t, xcb_keycode_t> steps[] = {{XCB_KEY_PRESS, control},
                                                       {XCB_KEY_PRESS, xcb_keycode_t(v)},
                                                       {XCB_KEY_RELEASE, xcb_keycode_t(v)},
                                                       {XCB_KEY_RELEASE, control}};
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] =
            xcb_test_fake_input_checked(c, steps[i].first, steps[i].second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    bool ok = true;
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            ok = false;
            std::free(e);
        }
    }
    if (!ok)
        qCWarning(lcPaste) << "The X server refused the paste keystroke";
    return ok && !xcb_connection_has_error(c);
}

bool KeyEventPoster::postPaste() {
    const double deadline = clock_.now() + options_.readyTimeout;
    for (;;) {
        const Readiness r = readiness();
        if (r == Readiness::ready)
            return postNow();
        if (r == Readiness::noDisplay) {
            qCWarning(lcPaste) << "No X display with XTest; the paste keystroke was not posted";
            return false;
        }
        if (clock_.now() >= deadline) {
            qCWarning(lcPaste) << (r == Readiness::keysDown ? "Keys still held" : "Focus not in the target window")
                               << "; the paste keystroke was not posted";
            return false;
        }
        clock_.sleep(options_.pollInterval);
    }
}

void KeyEventPoster::postPasteWhenReady(QObject* context, std::function<void(bool)> done) {
    pollReady(context, clock_.now() + options_.readyTimeout,
              std::make_shared<std::function<void(bool)>>(std::move(done)));
}

void KeyEventPoster::pollReady(QObject* context, double deadline, std::shared_ptr<std::function<void(bool)>> done) {
    const Readiness r = readiness();
    if (r == Readiness::ready) {
        (*done)(postNow());
        return;
    }
    if (r == Readiness::noDisplay || clock_.now() >= deadline) {
        qCWarning(lcPaste) << "The paste keystroke was not posted:"
                           << (r == Readiness::noDisplay  ? "no X display"
                               : r == Readiness::keysDown ? "keys still held"
                                                          : "focus not in the target window");
        (*done)(false);
        return;
    }
    clock_.schedule(options_.pollInterval, context,
                    [this, context, deadline, done] { pollReady(context, deadline, done); });
}

} // namespace vimo
