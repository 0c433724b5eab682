/*
 * Holds each grabbed Ctrl+V press frozen on the X server until the creating thread answers or a
 * timer runs out, and reports other key presses and mouse clicks as they happen. start() makes a
 * thread and runs Loop::open() on it; from then on the socket notifier calls drain(), which hands
 * each event to handle(). A grabbed press becomes the single pending_ entry, its question is
 * posted to the creating thread, and the answer returns through decide() to finishPending(), which
 * thaws the keyboard. A broken connection goes through connectionLost() and retry() back to
 * open(). Loop's state belongs to the tap thread, except for the atomic keycode and the
 * mutex-guarded decision list. stop() tears down on that same thread before joining it.
 */
#include "Platform/X11/PasteEventTap.h"

#include "Core/Logging.h"
#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/XConnection.h"
#include "Platform/X11/XInputOwnGrab.h"

#include <QMetaObject>
#include <QMutex>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <xcb/xinput.h>
// xkb.h names a field "explicit"; keep it out of the C++ keyword's way.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace vimo {

namespace {

constexpr uint32_t kNumLockKeysym = 0xff7f;
constexpr uint32_t kModShift = XCB_MOD_MASK_SHIFT, kModLock = XCB_MOD_MASK_LOCK, kModControl = XCB_MOD_MASK_CONTROL,
                   kModAlt = XCB_MOD_MASK_1, kModSuper = XCB_MOD_MASK_4;

// Control becomes `command` and Super becomes `control`, so a Ctrl+V reads as a command shortcut
// to the callbacks. For example, mods 0x05 (Shift 0x01 and Control 0x04) give shift | command. Num
// Lock and other bits have no flag and are dropped.
quint64 flagsFromX(uint32_t mods) {
    quint64 f = 0;
    if (mods & kModShift)
        f |= EventFlags::shift;
    if (mods & kModLock)
        f |= EventFlags::alphaShift;
    if (mods & kModControl)
        f |= EventFlags::command;
    if (mods & kModAlt)
        f |= EventFlags::option;
    if (mods & kModSuper)
        f |= EventFlags::control;
    return f;
}

} // namespace

// Lives on the tap thread and owns the X connection and all that hangs on it. The outside reaches
// it through queued or blocking calls; only grabbedKey() and decisions() are called directly from
// another thread.
class PasteEventTap::Loop final : public QObject {
public:
    Loop(PasteEventTap& owner) : owner_(owner) {}

    ~Loop() override { closeConnection(); }

    // Runs on the tap thread.
    bool open() {
        // A reconnect starts from a clean slate. Each failure below also closes, so a false return
        // leaves no half-open connection behind.
        closeConnection();
        if (!c_.connect(owner_.options_.displayName)) {
            closeConnection();
            return false;
        }
        root_ = c_.root();
        const xcb_query_extension_reply_t* xi = c_.extension(&xcb_input_id);
        if (!root_ || !xi) {
            closeConnection();
            return false;
        }
        xiOpcode_ = xi->major_opcode;
        const x11::Reply<xcb_input_xi_query_version_reply_t> v(
            xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
        // Version 2.1 fails this test, while 2.2 and 3.0 pass.
        const bool xi22 = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
        if (!xi22 || !findDevices()) {
            closeConnection();
            return false;
        }
        // XKB is optional: without it the tap still grabs and reports, but events carry no
        // characters and raw presses carry no modifiers.
        if (xkb_x11_setup_xkb_extension(c_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase_,
                                        nullptr)) {
            const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                    XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
            const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                   XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_VIRTUAL_MODS;
            xcb_xkb_select_events(c_, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, nullptr);
            xkbContext_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            reloadKeymap();
        }
        // The request expects the mask words directly after the header, hence the struct; the 1 in
        // each header counts 32-bit mask words. Hierarchy changes get a selection of their own
        // because the protocol accepts them only for all devices, not for all masters.
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } raw{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS},
            hierarchy{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
        xcb_input_xi_select_events(c_, root_, 1, &raw.head);
        xcb_input_xi_select_events(c_, root_, 1, &hierarchy.head);
        if (!grab(owner_.resolver_.keyCode())) {
            closeConnection();
            return false;
        }
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
        // Waiting for the replies above may already have moved events from the socket into xcb's
        // queue. The notifier would not fire for those, so one drain is queued by hand.
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
        return true;
    }

    // May be called at any stage of a partial open and more than once. The order matters: the
    // notifier goes before its descriptor is closed, and a pending press is replayed while the
    // connection can still carry the request.
    void closeConnection() {
        if (notifier_) {
            notifier_->setEnabled(false);
            delete notifier_;
            notifier_ = nullptr;
        }
        finishPending(false, false);
        // finishPending() does nothing when no press is pending, yet a swallowed V whose key is
        // still down keeps the grab count raised; this lowers it.
        releaseOwnGrab();
        if (xkbState_)
            xkb_state_unref(xkbState_);
        if (xkbKeymap_)
            xkb_keymap_unref(xkbKeymap_);
        if (xkbContext_)
            xkb_context_unref(xkbContext_);
        xkbState_ = nullptr;
        xkbKeymap_ = nullptr;
        xkbContext_ = nullptr;
        c_.disconnect();
        grabbedKey_ = 0;
        stashed_.reset();
    }

    quint16 grabbedKey() const { return grabbedKey_.load(); }

    QList<Decision> decisions() const {
        QMutexLocker lock(&statsMutex_);
        return decisions_;
    }

    // The main thread's answer for press `seq`; a late one (after the watchdog) changes nothing.
    void decide(quint64 seq, bool swallow, bool timedOut) {
        // The sequence number ties an answer to its press. If press 7 timed out and press 8 is now
        // pending, the late answer for 7 finds 8 and is dropped. The watchdog of a press already
        // decided ends here in the same way.
        if (!pending_ || pending_->seq != seq)
            return;
        finishPending(swallow, timedOut);
    }

    // Set by stop() on the tap thread; it keeps connectionLost() and retry() from opening a new
    // connection during or after teardown.
    bool stopping = false;

private:
    // One frozen press. `arrived` is in the owner's clock, not in server time, and is the start of
    // the measured waiting time.
    struct Pending {
        quint64 seq;
        xcb_timestamp_t time;
        int device; // the master keyboard the press froze
        double arrived;
        bool own;
    };

    // Rebuilds the device ids from scratch, as they change when devices come and go. Succeeds only
    // if the core master keyboard is found; the XTEST keyboard may be missing and then stays -1,
    // which matches no source device.
    bool findDevices() {
        xcb_input_xi_query_device_reply_t* r =
            xcb_input_xi_query_device_reply(c_, xcb_input_xi_query_device(c_, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!r)
            return false;
        keyboard_ = -1;
        xtestKeyboard_ = -1;
        masterKeyboards_.clear();
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            // The name is not NUL-terminated in the reply, so its length must be passed along.
            const QByteArray name(xcb_input_xi_device_info_name(it.data),
                                  xcb_input_xi_device_info_name_length(it.data));
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) {
                masterKeyboards_.append(it.data->deviceid);
                if (name == "Virtual core keyboard")
                    keyboard_ = it.data->deviceid;
            }
            if (name == "Virtual core XTEST keyboard")
                xtestKeyboard_ = it.data->deviceid;
        }
        std::free(r);
        return keyboard_ >= 0;
    }

    // Finds which modifier bit Num Lock sits on by looking up the keysyms of every keycode in the
    // 8-row modifier map. With 4 keycodes per modifier, row 4 starts at mods[16]; if that holds
    // keycode 77, with a minimum keycode of 8 and 7 keysyms per keycode, its keysyms start at
    // syms[483], and a match gives 1 << 4 = 0x10. Falls back to Mod2 when the replies fail or no
    // key matches.
    uint32_t numLockMask() {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* km = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr);
        xcb_get_modifier_mapping_reply_t* mm =
            xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), nullptr);
        uint32_t mask = 0;
        if (km && mm) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(km);
            const int per = km->keysyms_per_keycode;
            const xcb_keycode_t* mods = xcb_get_modifier_mapping_keycodes(mm);
            const int perMod = mm->keycodes_per_modifier;
            for (int m = 0; m < 8 && !mask; ++m)
                for (int i = 0; i < perMod && !mask; ++i) {
                    const xcb_keycode_t code = mods[m * perMod + i];
                    // Zero marks an unused slot in the modifier map, and would index before the
                    // start of the keysym table.
                    if (!code)
                        continue;
                    for (int s = 0; s < per; ++s)
                        if (syms[(code - setup->min_keycode) * per + s] == kNumLockKeysym)
                            mask = 1u << m;
                }
        }
        std::free(km);
        std::free(mm);
        return mask ? mask : uint32_t(XCB_MOD_MASK_2);
    }

    // One grab per master keyboard: a grab for all masters at once is not synchronous on the X server, and a
    // second master (a second seat, a test's stand-in keyboard) has a Ctrl+V of its own.
    bool grab(quint16 key) {
        // Must come first: it releases the old grab using the stored key, devices and modifiers,
        // which are overwritten further down.
        ungrab();
        const uint32_t num = numLockMask();
        // A passive grab matches the modifier state exactly, so each lock combination needs its
        // own entry. With Num Lock on 0x10 these are 0x04, 0x06, 0x14 and 0x16; Ctrl+Shift+V
        // matches none of them and is not held.
        const uint32_t modifiers[] = {kModControl, kModControl | kModLock, kModControl | num,
                                      kModControl | kModLock | num};
        const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
        bool coreGrabbed = false;
        for (int device : masterKeyboards_) {
            // The synchronous mode freezes the keyboard at the press; the asynchronous one leaves
            // the paired pointer moving meanwhile.
            xcb_input_xi_passive_grab_device_reply_t* r = xcb_input_xi_passive_grab_device_reply(
                c_,
                xcb_input_xi_passive_grab_device(c_, XCB_CURRENT_TIME, root_, XCB_NONE, key,
                                                 xcb_input_device_id_t(device), 4, 1, XCB_INPUT_GRAB_TYPE_KEYCODE,
                                                 XCB_INPUT_GRAB_MODE_22_SYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask,
                                                 modifiers),
                nullptr);
            if (!r)
                continue;
            // The reply lists the modifier combinations that could not be grabbed: someone else holds them.
            const int failed = r->num_modifiers;
            std::free(r);
            grabbedDevices_.append(device);
            // Only the core keyboard decides success, and one free combination out of the four is
            // enough. A failure on another master is tolerated.
            if (device == keyboard_ && failed < 4)
                coreGrabbed = true;
        }
        // Stored before the success check because ungrab() below needs these values to release
        // whatever was taken.
        grabbedKey_ = key;
        std::copy(std::begin(modifiers), std::end(modifiers), grabbedMods_);
        if (!coreGrabbed) {
            qCWarning(lcPaste) << "Another program holds the Ctrl+V grab; the paste interception is off";
            ungrab();
            return false;
        }
        xcb_flush(c_);
        return true;
    }

    // Without a connection there is nothing to release, as the server drops a client's passive
    // grabs when it disconnects. Zeroes grabbedKey_, so callers that still need the key must copy
    // it first.
    void ungrab() {
        if (!c_)
            return;
        for (int device : grabbedDevices_)
            xcb_input_xi_passive_ungrab_device(c_, root_, grabbedKey_, xcb_input_device_id_t(device), 4,
                                               XCB_INPUT_GRAB_TYPE_KEYCODE, grabbedMods_);
        grabbedDevices_.clear();
        grabbedKey_ = 0;
    }

    // Builds the new keymap and state completely before dropping the old pair, so a failed reload
    // keeps the previous layout working. The fresh state starts from the modifiers and group the
    // server has now.
    void reloadKeymap() {
        if (!xkbContext_)
            return;
        const int32_t dev = xkb_x11_get_core_keyboard_device_id(c_);
        xkb_keymap* map = xkb_x11_keymap_new_from_device(xkbContext_, c_, dev, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_state* state = map ? xkb_x11_state_new_from_device(map, c_, dev) : nullptr;
        if (!state) {
            if (map)
                xkb_keymap_unref(map);
            return;
        }
        if (xkbState_)
            xkb_state_unref(xkbState_);
        if (xkbKeymap_)
            xkb_keymap_unref(xkbKeymap_);
        xkbKeymap_ = map;
        xkbState_ = state;
    }

    // Gives the text the key would type, or nothing when there is no keymap or the key types
    // nothing. Works on a scratch state so that the tracked xkbState_ keeps its modifiers.
    std::optional<QString> charactersFor(xcb_keycode_t key, uint32_t base, uint32_t latched, uint32_t locked,
                                         uint32_t group) {
        if (!xkbState_)
            return std::nullopt;
        // The characters of the key with Shift and the locks but not Ctrl, which would turn "v" into a control code.
        xkb_state* s = xkb_state_new(xkbKeymap_);
        // Base 0x05 (Shift and Control) becomes 0x01 here. The effective group goes in the locked
        // slot with the other two at 0, so it is applied as it is.
        xkb_state_update_mask(s, base & ~kModControl, latched & ~kModControl, locked & ~kModControl, 0, 0, group);
        char buf[16] = {};
        xkb_state_key_get_utf8(s, key, buf, sizeof buf);
        QString text = QString::fromUtf8(buf);
        // A Cyrillic or Greek group: the key's Latin letter is what applications match Ctrl+V against.
        if (text.size() == 1 && text[0].unicode() > 0x7f) {
            // The shift level is kept across groups so that case survives: a key giving "м"
            // (U+043C) at level 0 becomes "v" if another group has it at that level, and "М"
            // becomes "V" at the shifted level. If no group offers a printable ASCII character,
            // the original text stays.
            const xkb_level_index_t level = xkb_state_key_get_level(s, key, xkb_state_key_get_layout(s, key));
            const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(xkbKeymap_, key);
            for (xkb_layout_index_t g = 0; g < groups; ++g) {
                const xkb_keysym_t* syms = nullptr;
                // Levels that yield several keysyms or none are passed over, since they have no
                // single character to take.
                if (xkb_keymap_key_get_syms_by_level(xkbKeymap_, key, g, level, &syms) == 1) {
                    const uint32_t cp = xkb_keysym_to_utf32(syms[0]);
                    if (cp >= 0x20 && cp < 0x7f) {
                        text = QString(QChar(char16_t(cp)));
                        break;
                    }
                }
            }
        }
        xkb_state_unref(s);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }

    InterceptedKeyEvent makeEvent(xcb_keycode_t key, int source, uint32_t base, uint32_t latched, uint32_t locked,
                                  uint32_t group, bool repeat, bool own) {
        InterceptedKeyEvent e;
        e.keyCode = key;
        const uint32_t mods = base | latched | locked;
        e.xModifiers = mods;
        e.flags = flagsFromX(mods);
        e.characters = charactersFor(key, base, latched, locked, group);
        e.isRepeat = repeat;
        e.sourceDeviceID = source;
        if (own) {
            e.origin = InterceptedKeyEvent::Origin::own;
            e.userData = kOwnEventMarker;
            e.sourceProcessID = -1;
        } else if (source == xtestKeyboard_) {
            e.origin = InterceptedKeyEvent::Origin::xtest;
            e.sourceProcessID = -1;
        }
        return e;
    }

    // Empties xcb's queue completely, including events that arrived while a handler waited for a
    // reply, since the notifier reacts to the socket and not to that queue.
    void drain() {
        if (!c_)
            return;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            handle(ev);
            std::free(ev);
            if (!c_)
                return;
        }
        // The batch is over, so a stashed raw press that no grabbed event claimed is a press of
        // its own and is reported now.
        flushStash();
        // On a broken connection xcb_poll_for_event() just returns null, as it does for an empty
        // queue, so the error has to be asked for separately.
        if (xcb_connection_has_error(c_))
            connectionLost();
        else
            xcb_flush(c_);
    }

    // Closes first, so the notifier cannot keep firing on the dead socket, then tries again after
    // reconnectDelay. The scheduled callback only posts retry(), which puts the work on the loop's
    // own thread through its event queue.
    void connectionLost() {
        qCInfo(lcPaste) << "Event tap disabled by the system; re-enabling";
        closeConnection();
        if (stopping)
            return;
        owner_.clock_.schedule(owner_.options_.reconnectDelay, this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { retry(); }, Qt::QueuedConnection);
        });
    }

    void retry() {
        // A failed open() goes back to connectionLost(), so attempts repeat at the reconnect delay
        // until one succeeds or the tap is stopping.
        if (stopping || c_)
            return;
        if (!open())
            connectionLost();
    }

    void handle(xcb_generic_event_t* ev) {
        // The top bit only marks events sent by another client with SendEvent; the type is in the
        // lower seven.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(ev);
            if (ge->extension != xiOpcode_)
                return;
            switch (ge->event_type) {
            case XCB_INPUT_KEY_PRESS:
                grabbedPress(reinterpret_cast<xcb_input_key_press_event_t*>(ev));
                break;
            case XCB_INPUT_KEY_RELEASE:
                // The key coming up ends the active grab that a swallowed press had kept, so the
                // shared count is lowered here.
                if (ownGrab_ && reinterpret_cast<xcb_input_key_release_event_t*>(ev)->detail == grabbedKey_)
                    releaseOwnGrab();
                break;
            case XCB_INPUT_RAW_KEY_PRESS:
                rawKey(reinterpret_cast<xcb_input_raw_key_press_event_t*>(ev));
                break;
            case XCB_INPUT_HIERARCHY: {
                // A master keyboard came or went: grab on the keyboards there are now.
                const quint16 key = grabbedKey_;
                // This zeroes grabbedKey_, hence the copy above. A zero copy means no grab was in
                // place, and none is made then.
                ungrab();
                if (findDevices() && key)
                    grab(key);
                break;
            }
            case XCB_INPUT_RAW_BUTTON_PRESS: {
                const uint32_t button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(ev)->detail;
                // Buttons 4 to 7 are the wheel directions; 1 to 3 and the extra buttons from 8 up
                // are reported.
                if (button < 4 || button > 7)
                    QMetaObject::invokeMethod(owner_.mainContext_.get(), [tap = &owner_] {
                        if (tap->onMouseDown)
                            tap->onMouseDown();
                    });
                break;
            }
            default:
                break;
            }
            return;
        }
        // All XKB events share one event type; the second byte tells them apart.
        if (xkbEventBase_ && type == xkbEventBase_) {
            const uint8_t xkbType = reinterpret_cast<uint8_t*>(ev)[1];
            if (xkbType == XCB_XKB_STATE_NOTIFY && xkbState_) {
                auto* s = reinterpret_cast<xcb_xkb_state_notify_event_t*>(ev);
                // Raw key events carry no modifiers, so reportRaw() depends on this state being
                // kept in step with the server.
                xkb_state_update_mask(xkbState_, s->baseMods, s->latchedMods, s->lockedMods, s->baseGroup,
                                      s->latchedGroup, s->lockedGroup);
            } else if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                reloadKeymap();
                // The paste key may sit on another keycode in the new layout, so it is looked up
                // again and regrabbed only if it moved. After a failed grab grabbedKey_ is 0, so
                // the next layout change tries again, while raw reports go on.
                const quint16 key = owner_.resolver_.keyCode();
                if (key != grabbedKey_ && !grab(key) && !stopping)
                    qCWarning(lcPaste) << "Could not grab Ctrl+V on the new keyboard layout";
            }
        }
    }

    // A raw press of the grabbed key may be the Ctrl+V the grab reports next in the same batch; it waits for the
    // end of the batch so that one press is reported once.
    void rawKey(xcb_input_raw_key_press_event_t* e) {
        // There is one slot, so an earlier stashed press is reported before this one; that also
        // keeps presses in order.
        flushStash();
        if (e->detail == grabbedKey_) {
            stashed_ = *e;
            return;
        }
        reportRaw(*e);
    }

    void flushStash() {
        if (!stashed_)
            return;
        const auto e = *stashed_;
        stashed_.reset();
        reportRaw(e);
    }

    void reportRaw(const xcb_input_raw_key_press_event_t& e) {
        // The ledger is asked before anything is posted, so a press of the program's own never
        // reaches onKeyDown.
        const bool own = owner_.ledger_.takeRaw(e.detail, e.sourceid, owner_.clock_.now());
        if (own)
            return; // our own keys never count as the user's
        // Without a keymap all four stay 0 and the event is reported without modifiers.
        uint32_t base = 0, latched = 0, locked = 0, group = 0;
        if (xkbState_) {
            base = xkb_state_serialize_mods(xkbState_, XKB_STATE_MODS_DEPRESSED);
            latched = xkb_state_serialize_mods(xkbState_, XKB_STATE_MODS_LATCHED);
            locked = xkb_state_serialize_mods(xkbState_, XKB_STATE_MODS_LOCKED);
            group = xkb_state_serialize_layout(xkbState_, XKB_STATE_LAYOUT_EFFECTIVE);
        }
        InterceptedKeyEvent event = makeEvent(xcb_keycode_t(e.detail), e.sourceid, base, latched, locked, group,
                                              e.flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT, false);
        // Posted to the thread that made mainContext_, with the event copied into the call. The
        // callback's answer is not used, because a raw event has no press to hold.
        QMetaObject::invokeMethod(owner_.mainContext_.get(), [tap = &owner_, event] {
            if (tap->onKeyDown)
                tap->onKeyDown(event);
        });
    }

    void grabbedPress(xcb_input_key_press_event_t* e) {
        // The server reports one physical press both raw and grabbed, with the same keycode and
        // timestamp. Raw 55 at time 1000 followed by grabbed 55 at time 1000 loses the raw copy; a
        // grabbed press at 1030 leaves it to be reported first as a separate press.
        if (stashed_ && stashed_->detail == e->detail && stashed_->time == e->time)
            stashed_.reset();
        flushStash();
        if (pending_) // cannot happen while the device is frozen; never leave one undecided
            finishPending(false, false);
        const double now = owner_.clock_.now();
        const bool own = owner_.ledger_.takeGrabbed(e->detail, e->sourceid, now);
        // seq_ is not reset on reconnect, so an answer from before a lost connection cannot match
        // a later press.
        pending_ = Pending{++seq_, e->time, e->deviceid, now, own};
        // Auto-repeat presses of a swallowed V arrive here too, while the grab that began with the first is active.
        if (!ownGrab_) {
            // Counted once per active grab, not once per repeat. SecureInputMonitor reads this
            // count so that it does not take our own grab for another program's.
            ownGrab_ = true;
            x11::ownKeyboardGrabActive().fetch_add(1);
        }
        if (own) {
            owner_.ledger_.takeRaw(e->detail, e->sourceid, now); // in case the raw copy arrived late
            finishPending(false, false);
            return;
        }
        // The grabbed event carries its own modifiers and group, so these are used rather than the
        // tracked state.
        InterceptedKeyEvent event =
            makeEvent(xcb_keycode_t(e->detail), e->sourceid, e->mods.base, e->mods.latched, e->mods.locked,
                      e->group.effective, e->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT, false);
        event.grabbed = true;
        const quint64 seq = pending_->seq;
        const double arrived = pending_->arrived;
        // Becomes null when the Loop is deleted, so a late answer or timer then does nothing.
        QPointer<Loop> self(this);
        QMetaObject::invokeMethod(owner_.mainContext_.get(), [tap = &owner_, self, event, seq, arrived]() mutable {
            // Time the question spent waiting for the main thread: arrived at 10.00 and run at
            // 10.03 gives 0.03. Clamped so it cannot be negative.
            event.queuedFor = std::max(0.0, tap->clock_.now() - arrived);
            // With no handler set, the press passes.
            const bool swallow = tap->onKeyDown ? tap->onKeyDown(event) : false;
            if (self)
                QMetaObject::invokeMethod(self, [self, seq, swallow] {
                    if (self)
                        self->decide(seq, swallow, false);
                });
        });
        // Never cancelled: it runs for answered presses too, and decide() then finds the sequence
        // number gone. The hold setting is read only when it fires, so a change made while the
        // press waits still counts.
        owner_.clock_.schedule(owner_.options_.decisionTimeout, this, [self, seq] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, seq] {
                        if (self)
                            self->decide(seq, self->owner_.holdsOnTimeout(), true);
                    },
                    Qt::QueuedConnection);
        });
    }

    // Every pending press ends here, whether answered, timed out, our own or cut off by closing.
    // pending_ is cleared first, so each press is released and recorded once.
    void finishPending(bool swallow, bool timedOut) {
        if (!pending_)
            return;
        const Pending p = *pending_;
        pending_.reset();
        if (c_) {
            // The replay mode makes the server process the press again as if this grab were not
            // there, so it reaches the focused window. The async mode thaws the keyboard and the
            // press goes no further.
            xcb_input_xi_allow_events(c_, XCB_CURRENT_TIME, xcb_input_device_id_t(p.device),
                                      swallow ? XCB_INPUT_EVENT_MODE_ASYNC_DEVICE : XCB_INPUT_EVENT_MODE_REPLAY_DEVICE,
                                      0, 0);
            // Sent at once, since the keyboard stays frozen until the server has read the request.
            xcb_flush(c_);
        }
        const double seconds = owner_.clock_.now() - p.arrived;
        // A replayed press leaves the grab; a swallowed one keeps it until the key comes up.
        if (!swallow)
            releaseOwnGrab();
        if (timedOut && swallow)
            qCWarning(lcPaste) << "Ctrl+V decision took too long; the key was held back";
        else if (timedOut)
            qCWarning(lcPaste) << "Ctrl+V decision took too long; the key went through unchanged";
        QMutexLocker lock(&statsMutex_);
        // A bound on memory for a long-running tap; once it is full, later decisions are left out
        // and the oldest stay.
        if (decisions_.size() < 100000)
            decisions_.append(Decision{seconds, swallow, timedOut, p.own});
    }

    // The flag keeps additions and subtractions paired, so calling this twice lowers the shared
    // count only once.
    void releaseOwnGrab() {
        if (!ownGrab_)
            return;
        ownGrab_ = false;
        x11::ownKeyboardGrabActive().fetch_sub(1);
    }

    PasteEventTap& owner_;
    x11::XConnection c_;
    xcb_window_t root_ = 0;
    uint8_t xiOpcode_ = 0;
    uint8_t xkbEventBase_ = 0;
    int keyboard_ = -1;
    int xtestKeyboard_ = -1;
    // Written on the tap thread and read by grabbedKeyCode() from outside, hence atomic. 0 means
    // nothing is grabbed.
    std::atomic<quint16> grabbedKey_{0};
    // The modifiers of the current grab, kept because Num Lock may have moved to another bit by
    // the time it is released.
    uint32_t grabbedMods_[4] = {};
    QList<int> masterKeyboards_;
    QList<int> grabbedDevices_;
    QSocketNotifier* notifier_ = nullptr;
    xkb_context* xkbContext_ = nullptr;
    xkb_keymap* xkbKeymap_ = nullptr;
    xkb_state* xkbState_ = nullptr;
    std::optional<Pending> pending_;
    std::optional<xcb_input_raw_key_press_event_t> stashed_;
    quint64 seq_ = 0;
    bool ownGrab_ = false;
    // Guards decisions_ alone; the rest of the state is not covered by it.
    mutable QMutex statsMutex_;
    QList<Decision> decisions_;
};

PasteEventTap::PasteEventTap(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock)
    : PasteEventTap(resolver, ledger, clock, Options{}) {}

// mainContext_ belongs to the thread that runs this constructor, and that decides where onKeyDown
// and onMouseDown are called.
PasteEventTap::PasteEventTap(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock, Options options)
    : resolver_(resolver), ledger_(ledger), clock_(clock), options_(std::move(options)),
      mainContext_(std::make_unique<QObject>()) {}

PasteEventTap::~PasteEventTap() {
    stop();
}

namespace {
struct TapThread final : QThread {
    using QThread::QThread;
};

// Qt's xcb plugin ends the process with exit() when the X server goes away, and exit() destroys static objects
// (the shared clock among them) while the tap thread may still use them: its own connection breaks too and it
// schedules a reconnect on the clock. Every running tap is stopped first, by a handler registered after the clock
// it was given was made, so it runs before that clock is destroyed.
struct RunningTaps {
    std::mutex mutex;
    std::set<PasteEventTap*> taps;
};
RunningTaps& runningTaps() {
    static auto* running = new RunningTaps; // never destroyed: used during exit
    return *running;
}
void stopRunningTapsAtExit() {
    std::set<PasteEventTap*> taps;
    {
        std::lock_guard lock(runningTaps().mutex);
        taps.swap(runningTaps().taps);
    }
    // The set was swapped out and the lock released first because stop() takes the same
    // non-recursive mutex.
    for (PasteEventTap* tap : taps)
        tap->stop();
}
} // namespace

bool PasteEventTap::start() {
    if (loop_)
        return true;
    auto loop = std::make_unique<Loop>(*this);
    auto* thread = new TapThread;
    thread->setObjectName(QStringLiteral("vimo-event-tap"));
    // The loop must belong to the new thread before open() runs, so that the notifier and queued
    // calls work on that thread's event loop.
    loop->moveToThread(thread);
    thread->start();
    bool ok = false;
    // Blocks until open() has finished, which is why `ok` can be captured by reference. It would
    // deadlock if called from the tap thread.
    QMetaObject::invokeMethod(
        loop.get(), [&] { ok = loop->open(); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        thread->quit();
        thread->wait();
        delete thread;
        return false;
    }
    loop_ = std::move(loop);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(stopRunningTapsAtExit); });
    std::lock_guard lock(runningTaps().mutex);
    runningTaps().taps.insert(this);
    return true;
}

// Does nothing when not running. Must not be called on the tap thread, which would wait for
// itself.
void PasteEventTap::stop() {
    if (!loop_)
        return;
    {
        std::lock_guard lock(runningTaps().mutex);
        runningTaps().taps.erase(this);
    }
    Loop* loop = loop_.get();
    // Taken now because the loop has no thread any more after moveToThread(nullptr) below.
    QThread* thread = loop->thread();
    QMetaObject::invokeMethod(
        loop,
        [loop] {
            loop->stopping = true;
            // Runs on the tap thread, where the connection is used; a press still pending is
            // replayed rather than lost.
            loop->closeConnection();
            // An object can only be moved away by its own thread. Detached from it, the loop can
            // be deleted here once the thread has ended.
            loop->moveToThread(nullptr);
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete thread;
    loop_.reset();
}

bool PasteEventTap::isRunning() const {
    return loop_ != nullptr;
}

void PasteEventTap::setHoldOnTimeout(bool hold) {
    holdOnTimeout_.store(hold);
}

bool PasteEventTap::holdsOnTimeout() const {
    return holdOnTimeout_.load();
}

quint16 PasteEventTap::grabbedKeyCode() const {
    return loop_ ? loop_->grabbedKey() : 0;
}

// The list lives in the Loop, so it is empty after stop() and starts anew with the next start();
// it survives reconnects.
QList<PasteEventTap::Decision> PasteEventTap::decisions() const {
    return loop_ ? loop_->decisions() : QList<Decision>{};
}

} // namespace vimo
