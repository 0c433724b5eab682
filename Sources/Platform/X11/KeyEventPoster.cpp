/*
 * Sends Ctrl+V as four XTest key events once the X server shows the focus in the right window and
 * no key down. Both entry points take the expected window first, then repeat the readiness test
 * until it passes, fails for good or meets the deadline; one sleeps between tries, the other
 * reschedules itself on the clock. The presses go into the ledger before the events go out, so the
 * event tap can recognise them. The connection and the expected window share one mutex, which is
 * free between tries.
 */
#include "Platform/X11/KeyEventPoster.h"

#include "Core/Logging.h"
#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/XConnection.h"

#include <mutex>
#include <unistd.h>
#include <utility>
#include <xcb/xinput.h>
#include <xcb/xproto.h>
#include <xcb/xtest.h>

namespace vimo {

namespace {
constexpr xcb_keycode_t kFallbackControl = 37; // evdev KEY_LEFTCTRL + 8
}

// The X connection and what was looked up on it. These methods take no lock; the poster's methods
// hold `mutex` around every call.
struct KeyEventPoster::Impl {
    std::mutex mutex;
    QByteArray display;
    x11::XConnection c;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = 0;
    xcb_atom_t pidAtom = 0;
    // Stays -1 when no XTEST keyboard is found. The ledger matches presses on this id as well as
    // on the key.
    int xtestDevice = -1;
    bool hasXTest = false;

    explicit Impl(QByteArray d) : display(std::move(d)) {}

    // Connects on first use and again after a loss, and then looks everything up anew, since
    // another server run may number atoms and devices differently. A missing XTest does not fail
    // here; callers test hasXTest themselves.
    bool ensure() {
        if (c.isConnected())
            return true;
        if (!c.connect(display))
            return false;
        root = c.root();
        hasXTest = c.extension(&xcb_test_id) != nullptr;
        activeAtom = c.atom("_NET_ACTIVE_WINDOW");
        pidAtom = c.atom("_NET_WM_PID");
        xtestDevice = findXTestKeyboard();
        return root != 0;
    }

    int findXTestKeyboard() {
        if (!c.extension(&xcb_input_id))
            return -1;
        // XInput 2 answers device queries once a version has been agreed.
        const x11::Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        const x11::Reply<xcb_input_xi_query_device_reply_t> r(
            xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
        if (!r)
            return -1;
        int found = -1;
        for (auto it = xcb_input_xi_query_device_infos_iterator(r.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
            // The name in the reply is not null-terminated, so its length has to be passed along.
            const QByteArray name(xcb_input_xi_device_info_name(it.data),
                                  xcb_input_xi_device_info_name_length(it.data));
            if (name == "Virtual core XTEST keyboard")
                found = it.data->deviceid;
        }
        return found;
    }

    // The first item of a WINDOW property, or 0 when it is missing, has another type or cannot be
    // read.
    xcb_window_t windowProperty(xcb_window_t w, xcb_atom_t prop) {
        const x11::Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // For a property of another type the server reports the real format but sends no value, so
        // the length must be checked besides the format.
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4)
            return *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
        return 0;
    }

    // A window without a pid gives 0, which never equals getpid(), so it counts as another
    // program's.
    qint64 windowPid(xcb_window_t w) {
        const x11::Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4)
            return *static_cast<uint32_t*>(xcb_get_property_value(r.get()));
        return 0;
    }

    // The server answers with an error for a window that is gone, which leaves the reply null. A
    // connection lost on the way reads the same.
    bool exists(xcb_window_t w) {
        const x11::Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return r != nullptr;
    }

    // The keycode of the first key the server maps to Control.
    xcb_keycode_t controlKeyCode() {
        const x11::Reply<xcb_get_modifier_mapping_reply_t> r(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (!r)
            return kFallbackControl;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r.get());
        // The reply is a flat table with `per` slots for each modifier, unused ones being 0. With
        // 4 slots, Control (index 2) has entries 8 to 11.
        const int per = r->keycodes_per_modifier;
        for (int i = 0; i < per; ++i)
            if (codes[XCB_MAP_INDEX_CONTROL * per + i])
                return codes[XCB_MAP_INDEX_CONTROL * per + i];
        return kFallbackControl;
    }
};

KeyEventPoster::KeyEventPoster(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock)
    : KeyEventPoster(resolver, ledger, clock, Options{}) {}

KeyEventPoster::KeyEventPoster(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock, Options options)
    : resolver_(resolver), ledger_(ledger), clock_(clock), options_(std::move(options)),
      d_(std::make_unique<Impl>(options_.displayName)) {}

KeyEventPoster::~KeyEventPoster() = default;

void KeyEventPoster::expectFocusIn(quint32 window) {
    std::lock_guard guard(d_->mutex);
    expected_ = window;
}

// Reads and clears in one step, so the expectation is used up even when the post then fails.
std::optional<quint32> KeyEventPoster::takeExpected() {
    std::lock_guard guard(d_->mutex);
    return std::exchange(expected_, std::nullopt);
}

// Reports the first condition that fails, so keysDown means that the focus was already right.
KeyEventPoster::Readiness KeyEventPoster::readiness(std::optional<quint32> expected) {
    // Tested before the connection is touched: a post without a target ends as targetGone even
    // with no display.
    if (expected && *expected == XCB_WINDOW_NONE)
        return Readiness::targetGone;
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure() || !d_->hasXTest)
        return Readiness::noDisplay;
    xcb_connection_t* c = d_->c;
    if (expected && !d_->exists(*expected))
        return Readiness::targetGone;
    const x11::Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // A failed query becomes 0 and so reads as focusElsewhere, which the callers retry.
    const xcb_window_t focus = f ? f->focus : 0;
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == d_->root)
        return Readiness::focusElsewhere;
    if (expected) {
        // The window the focus was handed back to, and no other: another program's window that happens to be
        // active would take a paste meant for the window the user came from.
        if (!x11::isWithin(c, focus, *expected))
            return Readiness::focusElsewhere;
    } else {
        // With a window manager the focus must have arrived in the window it made active; without one, any focus.
        const xcb_window_t active = d_->activeAtom ? d_->windowProperty(d_->root, d_->activeAtom) : 0;
        if (active && !x11::isWithin(c, focus, active))
            return Readiness::focusElsewhere;
        // The pid comes from the active window, or from the focus window when no active one is
        // known. An expected window skips this test.
        if (!options_.allowOwnWindow && d_->pidAtom && d_->windowPid(active ? active : focus) == qint64(::getpid()))
            return Readiness::focusElsewhere;
    }
    const x11::Reply<xcb_query_keymap_reply_t> k(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!k)
        return Readiness::noDisplay;
    // The keymap has one bit per keycode: key 50 held down sets bit 2 of byte 6. Modifiers count
    // like other keys.
    bool down = false;
    for (uint8_t byte : k->keys)
        down = down || byte != 0;
    return down ? Readiness::keysDown : Readiness::ready;
}

// Does not test readiness; callers do that first. True means the server took all four events, not
// that the target pasted.
bool KeyEventPoster::postNow() {
    // The resolver takes a lock of its own, so it is asked before this one is taken.
    const quint16 v = resolver_.keyCode();
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure() || !d_->hasXTest)
        return false;
    xcb_connection_t* c = d_->c;
    const xcb_keycode_t control = d_->controlKeyCode();
    const double now = clock_.now();
    // Entered before sending, or the tap could see a press the ledger does not know yet. Control
    // is expected only in the raw stream, V also through the grab. Entries left by a failed post
    // lapse after kLifetime.
    ledger_.record(control, d_->xtestDevice, false, now);
    ledger_.record(v, d_->xtestDevice, true, now);
    // Control goes down first and comes up last, so V is both pressed and released with Control
    // held.
    const std::pair<uint8_t, xcb_keycode_t> steps[] = {{XCB_KEY_PRESS, control},
                                                       {XCB_KEY_PRESS, xcb_keycode_t(v)},
                                                       {XCB_KEY_RELEASE, xcb_keycode_t(v)},
                                                       {XCB_KEY_RELEASE, control}};
    xcb_void_cookie_t cookies[4];
    // All four requests go out before any answer is awaited, so no round trip falls between press
    // and release.
    for (int i = 0; i < 4; ++i)
        cookies[i] =
            xcb_test_fake_input_checked(c, steps[i].first, steps[i].second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    bool ok = true;
    for (auto cookie : cookies) {
        if (const x11::Reply<xcb_generic_error_t> e{xcb_request_check(c, cookie)})
            ok = false;
    }
    if (!ok)
        qCWarning(lcPaste) << "The X server refused the paste keystroke";
    // The check also gives null on a broken connection, so that has to be asked separately.
    return ok && !xcb_connection_has_error(c);
}

namespace {

// Callers have ruled out `ready` before they ask; its case only completes the switch.
const char* reason(KeyEventPoster::Readiness r) {
    using R = KeyEventPoster::Readiness;
    switch (r) {
    case R::noDisplay:
        return "no X display with XTest";
    case R::keysDown:
        return "keys still held";
    case R::targetGone:
        return "the window to paste into is gone";
    case R::focusElsewhere:
    case R::ready:
        break;
    }
    return "focus not in the target window";
}

} // namespace

// The deadline is checked after the readiness test, so even a zero timeout gets one try. The
// defaults, 1.0 and 0.01 seconds, allow roughly 100.
bool KeyEventPoster::postPaste() {
    const std::optional<quint32> expected = takeExpected();
    const double deadline = clock_.now() + options_.readyTimeout;
    for (;;) {
        const Readiness r = readiness(expected);
        if (r == Readiness::ready)
            return postNow();
        // Wrong focus and held keys can still pass, so they are retried; a missing display or
        // target ends the wait at once.
        if (r == Readiness::noDisplay || r == Readiness::targetGone || clock_.now() >= deadline) {
            qCWarning(lcPaste, "The paste keystroke was not posted: %s", reason(r));
            return false;
        }
        clock_.sleep(options_.pollInterval);
    }
}

// The first test runs inside this call, so `done` may be called before it returns.
void KeyEventPoster::postPasteWhenReady(QObject* context, std::function<void(bool)> done) {
    pollReady(context, clock_.now() + options_.readyTimeout, takeExpected(),
              std::make_shared<std::function<void(bool)>>(std::move(done)));
}

// One test per call. The deadline is absolute and handed on unchanged, so retries do not lengthen
// the wait.
void KeyEventPoster::pollReady(QObject* context, double deadline, std::optional<quint32> expected,
                               std::shared_ptr<std::function<void(bool)>> done) {
    const Readiness r = readiness(expected);
    if (r == Readiness::ready) {
        (*done)(postNow());
        return;
    }
    if (r == Readiness::noDisplay || r == Readiness::targetGone || clock_.now() >= deadline) {
        qCWarning(lcPaste, "The paste keystroke was not posted: %s", reason(r));
        (*done)(false);
        return;
    }
    // The timer holds a plain `this`, so the poster has to outlive a pending poll.
    clock_.schedule(options_.pollInterval, context,
                    [this, context, deadline, expected, done] { pollReady(context, deadline, expected, done); });
}

} // namespace vimo
