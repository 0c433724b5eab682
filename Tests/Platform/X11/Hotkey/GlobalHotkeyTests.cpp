// The global hotkey against a real X server: XTest key presses, another client holding keys, a target window of
// another process, keyboard mapping changes and the secure-input probe.
#include "BelorDesign/Components/BelorShortcutRecorderModel.h"
#include "Fakes/FakeUserDefaults.h"
#include "KeyPostTargetProcess.h"
#include "Platform/X11/SecureInputMonitor.h"
#include "Platform/X11/X11KeyGrabber.h"
#include "Platform/X11/XInputOwnGrab.h"
#include "Support/EventLoop.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace vimo {
namespace {

using Mods = BelorShortcut::Modifiers;

constexpr uint16_t kNumLockMask = XCB_MOD_MASK_2; // where the server's default keymap puts NumLock
constexpr uint16_t kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

// A client of its own: types through XTest as the user would, and grabs keys as another program would.
struct OtherClient {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);

    ~OtherClient() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }

    void refreshSymbols() {
        xcb_key_symbols_free(symbols);
        symbols = xcb_key_symbols_alloc(c);
    }
    xcb_keycode_t code(xcb_keysym_t sym) const {
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, sym);
        const xcb_keycode_t k = found ? found[0] : 0;
        std::free(found);
        return k;
    }
    void sendCode(xcb_keycode_t code, bool press) {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void send(xcb_keysym_t sym, bool press) { sendCode(code(sym), press); }
    void roundTrip() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    // Modifiers down, the key pressed `presses` times (the second and later ones repeat it), all released.
    void chord(const QList<xcb_keysym_t>& modifiers, xcb_keycode_t key, int presses = 1) {
        for (xcb_keysym_t m : modifiers)
            send(m, true);
        for (int i = 0; i < presses; ++i)
            sendCode(key, true);
        sendCode(key, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            send(*it, false);
        roundTrip();
    }
    // Presses (and leaves down) or releases Super, Shift and C.
    void holdSuperShiftC(bool down) {
        const xcb_keysym_t keys[] = {XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_c};
        for (int i = 0; i < 3; ++i)
            send(keys[down ? i : 2 - i], down);
        roundTrip();
    }
    void superShiftC(int presses = 1) { chord({XKB_KEY_Super_L, XKB_KEY_Shift_L}, code(XKB_KEY_c), presses); }

    void setAutoRepeat(bool on) {
        const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &mode);
        roundTrip();
    }
    uint16_t modifierState() {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const uint16_t mask = r ? r->mask : 0;
        std::free(r);
        return mask;
    }
    bool setLock(xcb_keysym_t key, uint16_t bit, bool on) {
        if (bool(modifierState() & bit) != on) {
            send(key, true);
            send(key, false);
            roundTrip();
        }
        return bool(modifierState() & bit) == on;
    }

    bool grabKey(xcb_keycode_t key, uint16_t modifiers) {
        xcb_generic_error_t* e = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(e);
        return !e;
    }
    void ungrabKey(xcb_keycode_t key, uint16_t modifiers) {
        xcb_ungrab_key(c, key, root, modifiers);
        roundTrip();
    }
    uint8_t grabKeyboard() {
        xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const uint8_t status = r ? r->status : uint8_t(0xff);
        std::free(r);
        return status;
    }
    void ungrabKeyboard() {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        roundTrip();
    }
};

// A second name on a combination of its own: once its press has come back, every key sent before it has reached
// the grabber too, so "nothing fired" is a fact rather than a guess.
const ShortcutName kSync{QStringLiteral("sync"), ShortcutCombination{38 /* J */, 4 | 8}};

class GlobalHotkeyTest : public ::testing::Test {
protected:
    test::FakeUserDefaults defaults;
    X11KeyGrabber grabber;
    GlobalShortcutRegistry registry{defaults, grabber};
    SystemHotkeyStore store{registry};
    OtherClient user;
    int fired = 0;
    int synced = 0;

    void SetUp() override {
        ASSERT_TRUE(user.code(XKB_KEY_c) && user.code(XKB_KEY_Super_L)) << "the server's keymap has the keys";
        registry.onKeyDown(kSync, [this] { ++synced; });
    }
    void TearDown() override {
        user.setLock(XKB_KEY_Num_Lock, kNumLockMask, false);
        user.setLock(XKB_KEY_Caps_Lock, XCB_MOD_MASK_LOCK, false);
    }

    void registerToggle() {
        registry.onKeyDown(SystemHotkeyStore::togglePanel(), [this] { ++fired; });
    }
    // Every key sent before now has been handled.
    bool sync() {
        const int before = synced;
        user.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L}, user.code(XKB_KEY_j));
        const bool ok = test::spinUntil([&] { return synced == before + 1; });
        QCoreApplication::sendPostedEvents(); // and what those keys queued, such as a regrab
        return ok;
    }
    bool firesOnce(const std::function<void()>& press) {
        const int before = fired;
        press();
        return test::spinUntil([&] { return fired > before; }) && sync() && fired == before + 1;
    }
    bool firesNot(const std::function<void()>& press) {
        const int before = fired;
        press();
        return sync() && fired == before;
    }
};

TEST_F(GlobalHotkeyTest, SuperShiftCFiresOnceInEveryLockState) {
    registerToggle();
    EXPECT_EQ(registry.grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::grabbed);
    struct Case {
        const char* name;
        bool numLock;
        bool capsLock;
    } cases[] = {{"no lock", false, false}, {"NumLock", true, false}, {"CapsLock", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(user.setLock(XKB_KEY_Num_Lock, kNumLockMask, c.numLock)) << c.name;
        ASSERT_TRUE(user.setLock(XKB_KEY_Caps_Lock, XCB_MOD_MASK_LOCK, c.capsLock)) << c.name;
        EXPECT_TRUE(firesOnce([&] { user.superShiftC(); })) << c.name << ": fired " << fired;
    }
    // Other modifiers make another combination.
    EXPECT_TRUE(firesNot([&] { user.chord({XKB_KEY_Super_L}, user.code(XKB_KEY_c)); }));
    EXPECT_TRUE(firesNot([&] {
        user.chord({XKB_KEY_Control_L, XKB_KEY_Super_L, XKB_KEY_Shift_L}, user.code(XKB_KEY_c));
    }));
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0);
}

// Counts the presses of one key that reach the application at the root window, before the grabber takes them.
struct PressCounter final : QAbstractNativeEventFilter {
    xcb_keycode_t key;
    int presses = 0;
    explicit PressCounter(xcb_keycode_t k) : key(k) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~PressCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        auto* ev = static_cast<xcb_key_press_event_t*>(message);
        if ((ev->response_type & 0x7f) == XCB_KEY_PRESS && ev->detail == key)
            ++presses;
        return false;
    }
};

TEST_F(GlobalHotkeyTest, AHeldKeyFiresOnceHoweverOftenTheServerRepeatsIt) {
    registerToggle();
    const xcb_keycode_t c = user.code(XKB_KEY_c);
    {
        PressCounter counter(c); // filters installed later see events first
        const int before = fired;
        user.holdSuperShiftC(true);
        // Held past the server's auto-repeat delay: repeated presses arrive while the key stays down.
        EXPECT_TRUE(test::spinUntil([&] { return counter.presses >= 4; })) << counter.presses;
        EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 1);
        user.holdSuperShiftC(false);
        ASSERT_TRUE(sync());
        EXPECT_EQ(fired, before + 1) << "one press for " << counter.presses << " key presses";
        EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0);
    }
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); })) << "the next press fires again";

    // The same as it reaches the event filter, and two quick presses within one millisecond, as XTest sends them.
    auto event = [&](uint8_t type, xcb_timestamp_t time) {
        xcb_key_press_event_t ev{};
        ev.response_type = type;
        ev.detail = c;
        ev.time = time;
        ev.root = ev.event = user.root;
        ev.state = kShiftSuper;
        ev.same_screen = 1;
        return grabber.nativeEventFilter("xcb_generic_event_t", &ev, nullptr);
    };
    const int before = fired;
    EXPECT_TRUE(event(XCB_KEY_PRESS, 1000));
    EXPECT_EQ(fired, before + 1);
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 1);
    EXPECT_TRUE(event(XCB_KEY_PRESS, 1030));
    EXPECT_TRUE(event(XCB_KEY_PRESS, 1060));
    EXPECT_EQ(fired, before + 1) << "repeats are not presses";
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 1) << "still held";
    EXPECT_TRUE(event(XCB_KEY_RELEASE, 1100));
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0);
    EXPECT_TRUE(event(XCB_KEY_PRESS, 1100));
    EXPECT_EQ(fired, before + 2);
    EXPECT_TRUE(event(XCB_KEY_RELEASE, 1101));
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0);
}

TEST_F(GlobalHotkeyTest, PausedItDoesNothingAndTheKeyReachesTheFocusedWindow) {
    registerToggle();
    test::KeyPostTargetProcess target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.activate());
    const QString cPress = QStringLiteral("press %1 %2").arg(user.code(XKB_KEY_c)).arg(kShiftSuper);

    store.setPaused(true);
    EXPECT_TRUE(firesNot([&] { user.superShiftC(); }));
    EXPECT_TRUE(target.waitForLine(cPress).has_value()) << "the focused window has the key";

    store.setPaused(false);
    target.clearSeen();
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));
    ASSERT_TRUE(target.sync());
    EXPECT_FALSE(target.seen().contains(cPress)) << "grabbed again, the key is ours";

    // A recorder pauses the hotkey while it records, so the current hotkey can be recorded.
    PanelHotkey hotkey(std::make_shared<SystemHotkeyStore>(registry));
    BelorShortcutRecorderModel recorder(hotkey.shortcut(), PanelHotkey::defaultShortcut,
                                        BelorShortcutValidator::UsedBy{});
    recorder.onRecordingChange = [&](bool recording) { hotkey.store().setPaused(recording); };
    recorder.startRecording();
    EXPECT_TRUE(firesNot([&] { user.superShiftC(); }));
    recorder.cancel();
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));
}

TEST_F(GlobalHotkeyTest, ClearedIsUngrabbedAndANewCombinationTakesOverAtOnce) {
    registerToggle();
    PanelHotkey hotkey(std::make_shared<SystemHotkeyStore>(registry));
    ASSERT_EQ(hotkey.shortcut(), PanelHotkey::defaultShortcut);
    const xcb_keycode_t c = user.code(XKB_KEY_c);
    EXPECT_FALSE(user.grabKey(c, kShiftSuper)) << "held by us, so another program cannot have it";

    hotkey.setShortcut(std::nullopt);
    EXPECT_TRUE(firesNot([&] { user.superShiftC(); }));
    EXPECT_TRUE(user.grabKey(c, kShiftSuper)) << "cleared: nothing of ours is left on the key";
    user.ungrabKey(c, kShiftSuper);

    hotkey.setShortcut(BelorShortcut{40 /* K */, Mods::control() | Mods::option()});
    EXPECT_TRUE(firesOnce([&] { user.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L}, user.code(XKB_KEY_k)); }));
    EXPECT_TRUE(firesNot([&] { user.superShiftC(); })) << "the old combination does nothing";
    EXPECT_TRUE(user.grabKey(c, kShiftSuper));
    user.ungrabKey(c, kShiftSuper);

    hotkey.setShortcut(PanelHotkey::defaultShortcut);
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));
    EXPECT_TRUE(firesNot([&] { user.chord({XKB_KEY_Control_L, XKB_KEY_Alt_L}, user.code(XKB_KEY_k)); }));
}

TEST_F(GlobalHotkeyTest, ACombinationAnotherProgramHoldsIsReportedTakenAndNeverHalfGrabbed) {
    // Another program grabbed Super+Shift+C first, and only without lock keys, as many do.
    const xcb_keycode_t c = user.code(XKB_KEY_c);
    ASSERT_TRUE(user.grabKey(c, kShiftSuper));
    registerToggle();
    EXPECT_EQ(registry.grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::taken);
    EXPECT_EQ(store.usedBy(PanelHotkey::defaultShortcut), QStringLiteral("another application"));
    EXPECT_EQ(store.usedBy(BelorShortcut{40, Mods::control() | Mods::option()}), std::nullopt);
    EXPECT_TRUE(user.grabKey(user.code(XKB_KEY_k), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1))
        << "asking left nothing grabbed behind";
    user.ungrabKey(user.code(XKB_KEY_k), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);

    EXPECT_TRUE(firesNot([&] { user.superShiftC(); }));
    ASSERT_TRUE(user.setLock(XKB_KEY_Num_Lock, kNumLockMask, true));
    EXPECT_TRUE(firesNot([&] { user.superShiftC(); })) << "not working with NumLock on and dead without it";
    ASSERT_TRUE(user.setLock(XKB_KEY_Num_Lock, kNumLockMask, false));

    // Once the other program lets go, resuming (as a recorder does when it ends) grabs it.
    user.ungrabKey(c, kShiftSuper);
    EXPECT_EQ(store.usedBy(PanelHotkey::defaultShortcut), std::nullopt);
    store.setPaused(true);
    store.setPaused(false);
    EXPECT_EQ(registry.grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::grabbed);
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));
    // Our own grab is not another program's, and asking about it keeps it.
    EXPECT_EQ(store.usedBy(PanelHotkey::defaultShortcut), std::nullopt);
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));
}

TEST_F(GlobalHotkeyTest, TheSecureInputProbeDoesNotTakeOurHeldHotkeyForAPasswordPrompt) {
    registerToggle();
    SecureInputMonitor monitor;
    ASSERT_FALSE(monitor.isSecureInputEnabled());
    const int before = fired;
    user.holdSuperShiftC(true);
    ASSERT_TRUE(test::spinUntil([&] { return fired == before + 1; }));

    // The keys are still down: the server holds the keyboard for us.
    EXPECT_EQ(user.grabKeyboard(), XCB_GRAB_STATUS_ALREADY_GRABBED) << "our passive grab is an active one now";
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 1);
    EXPECT_FALSE(monitor.keyboardGrabbedByAnotherClient());
    EXPECT_FALSE(monitor.isSecureInputEnabled());

    user.holdSuperShiftC(false);
    ASSERT_TRUE(sync());
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0);
    EXPECT_EQ(fired, before + 1);

    // A real password prompt is still seen.
    ASSERT_EQ(user.grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
    EXPECT_TRUE(monitor.isSecureInputEnabled());
    user.ungrabKeyboard();
    EXPECT_FALSE(monitor.isSecureInputEnabled());
}

TEST_F(GlobalHotkeyTest, OurGrabEndingBeforeTheKeyIsReleasedStopsCountingAsOurs) {
    registerToggle();
    QWidget window;
    window.setWindowTitle(QStringLiteral("hotkey-test"));
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // No auto-repeat while the key is held: a repeated press would start the grab again.
    user.setAutoRepeat(false);
    struct Restore {
        OtherClient& user;
        ~Restore() { user.setAutoRepeat(true); }
    } restore{user};
    const int before = fired;
    user.holdSuperShiftC(true);
    ASSERT_TRUE(test::spinUntil([&] { return fired == before + 1; }));
    ASSERT_EQ(x11::ownKeyboardGrabActive().load(), 1);

    // One of our own windows takes the keyboard and lets it go, as a popup menu does: that ends the grab the key
    // started, and its release goes to the focused window instead of ours.
    auto* qtConnection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_ungrab_keyboard(qtConnection, XCB_CURRENT_TIME);
    xcb_flush(qtConnection);
    EXPECT_TRUE(test::spinUntil([] { return x11::ownKeyboardGrabActive().load() == 0; }));
    EXPECT_EQ(user.grabKeyboard(), XCB_GRAB_STATUS_SUCCESS) << "the keyboard is free again";
    user.ungrabKeyboard();
    SecureInputMonitor monitor;
    {
        OtherClient prompt;
        ASSERT_EQ(prompt.grabKeyboard(), XCB_GRAB_STATUS_SUCCESS);
        EXPECT_TRUE(monitor.isSecureInputEnabled()) << "a prompt that comes now is seen";
        prompt.ungrabKeyboard();
    }

    user.holdSuperShiftC(false);
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); })) << "the next press is a press";
}

TEST_F(GlobalHotkeyTest, AKeyboardMappingChangeIsFollowed) {
    registerToggle();
    // A keycode with no symbols gets the C as well.
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        user.c,
        xcb_get_keyboard_mapping(user.c, xcb_get_setup(user.c)->min_keycode,
                                 xcb_get_setup(user.c)->max_keycode - xcb_get_setup(user.c)->min_keycode + 1),
        nullptr);
    ASSERT_TRUE(map);
    const int per = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t spare = 0;
    for (int k = xcb_get_setup(user.c)->max_keycode; k > xcb_get_setup(user.c)->min_keycode && !spare; --k) {
        const xcb_keysym_t* row = syms + (k - xcb_get_setup(user.c)->min_keycode) * per;
        if (std::all_of(row, row + per, [](xcb_keysym_t s) { return s == XCB_NO_SYMBOL; }))
            spare = xcb_keycode_t(k);
    }
    std::free(map);
    ASSERT_NE(spare, 0);
    auto setSymbols = [&](QList<xcb_keysym_t> symbols) {
        symbols.resize(per, XCB_NO_SYMBOL);
        xcb_change_keyboard_mapping(user.c, 1, spare, uint8_t(per), symbols.constData());
        user.roundTrip();
        user.refreshSymbols();
    };
    const QList<xcb_keysym_t> shiftSuper{XKB_KEY_Super_L, XKB_KEY_Shift_L};
    EXPECT_TRUE(firesNot([&] { user.chord(shiftSuper, spare); }));

    setSymbols({XKB_KEY_c, XKB_KEY_C});
    ASSERT_TRUE(sync());
    EXPECT_TRUE(firesOnce([&] { user.chord(shiftSuper, spare); })) << "grabbed again on the new mapping";
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));

    setSymbols({});
    ASSERT_TRUE(sync());
    EXPECT_TRUE(firesNot([&] { user.chord(shiftSuper, spare); }));
    EXPECT_TRUE(firesOnce([&] { user.superShiftC(); }));
}

} // namespace
} // namespace vimo
