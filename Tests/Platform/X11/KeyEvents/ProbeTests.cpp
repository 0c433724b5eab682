// The Accessibility and secure-input probes against a real X server.
#include "KeyPostTargetProcess.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Platform/X11/SecureInputMonitor.h"
#include "XTestSupport.h"

#include <QProcess>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace vimo {
namespace {

TEST(AccessibilityPermission, TrustedOnADisplayWithXTestAndXInputOnly) {
    EXPECT_TRUE(AccessibilityPermission().isTrusted());
    EXPECT_FALSE(AccessibilityPermission(":4242").isTrusted()) << "no server there";
    AccessibilityPermission permission;
    permission.requestAccess(); // nothing to ask for, and nothing changes
    EXPECT_TRUE(permission.isTrusted());
}

TEST(AccessibilityPermission, NamesWhatTheDisplayLacks) {
    EXPECT_EQ(AccessibilityPermission::missingRequirements(), QStringList());
    // Without a server only the display is listed, not the extensions that could not be asked
    // about.
    EXPECT_EQ(AccessibilityPermission::missingRequirements(":4242"), QStringList({"X display"}));
    // Xvfb cannot leave XInput out, only XTEST.
    test::PrivateXServer server({"XTEST"});
    ASSERT_FALSE(server.display.isEmpty()) << "Xvfb did not start";
    EXPECT_EQ(AccessibilityPermission::missingRequirements(server.display), QStringList({"XTEST"}));
    EXPECT_FALSE(AccessibilityPermission(server.display).isTrusted());
}

TEST(AccessibilityPermission, TheKeptConnectionReadsUntrustedOnceItsServerIsGone) {
    // A server of its own, which the test may end.
    test::PrivateXServer server;
    ASSERT_FALSE(server.display.isEmpty()) << "Xvfb did not start";
    // Kept across all three questions below, since the point is how one object behaves when its
    // open connection dies.
    AccessibilityPermission permission(server.display);
    EXPECT_TRUE(permission.isTrusted());
    EXPECT_TRUE(permission.isTrusted()) << "asked again over the same connection";
    server.xvfb.kill();
    // kill() does not wait for the process to end, and the server must really be gone before the
    // next question.
    server.xvfb.waitForFinished(10000);
    EXPECT_FALSE(permission.isTrusted());
}

// Another client holding the keyboard, as a password prompt or a screen locker does.
struct KeyboardGrabber {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~KeyboardGrabber() { xcb_disconnect(c); }
    bool grab() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // Grabs on the root window without owner events, so key events are reported to this client
        // alone. The async modes keep input flowing instead of freezing it. While another client
        // holds a grab the status is not success, so grab() also tells whether the keyboard was
        // free.
        xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, screen->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
        return ok;
    }
    void ungrab() {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        // An ungrab has no reply of its own. This question sends it off and waits until the server
        // has handled it, so the next probe cannot still see the grab.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

TEST(SecureInputMonitor, SeesAnotherClientsKeyboardGrabAndTakesNothingItself) {
    SecureInputMonitor monitor;
    EXPECT_FALSE(monitor.isSecureInputEnabled());
    KeyboardGrabber grabber;
    ASSERT_TRUE(grabber.grab()) << "the probe left no grab of its own behind";
    EXPECT_TRUE(monitor.keyboardGrabbedByAnotherClient());
    EXPECT_TRUE(monitor.isSecureInputEnabled());
    grabber.ungrab();
    EXPECT_FALSE(monitor.isSecureInputEnabled());
    // Probing many times in a row never leaves the keyboard taken.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(monitor.keyboardGrabbedByAnotherClient());
    // Succeeds only if none of the probes before it left the keyboard grabbed.
    ASSERT_TRUE(grabber.grab());
    grabber.ungrab();
}

TEST(SecureInputMonitor, SeesAKnownPasswordPromptWindow) {
    SecureInputMonitor monitor;
    {
        // Runs with the default class. The block ends it, so its window is gone before the prompts
        // start.
        test::KeyPostTargetProcess ordinary;
        ASSERT_TRUE(ordinary.start());
        ASSERT_TRUE(ordinary.activate());
        EXPECT_FALSE(monitor.promptWindowShown());
    }
    // The cases fix how names match. Case is ignored ("Pinentry-Qt" counts) and pinentry may carry
    // a suffix, but it has to stand at the front, so "my-pinentry" does not count. gcr-prompter
    // takes no suffix: "gcr-prompter-helper" is no prompt.
    struct Case {
        const char* wmClass;
        bool prompt;
    } cases[] = {{"pinentry-gtk-2", true}, {"gcr-prompter", true}, {"polkit-gnome-authentication-agent-1", true},
                 {"Pinentry-Qt", true},    {"my-pinentry", false}, {"gcr-prompter-helper", false}};
    for (const Case& c : cases) {
        // Destroyed at the end of each round; a prompt left over from an earlier case would make
        // the two negative cases read true.
        test::KeyPostTargetProcess prompt;
        ASSERT_TRUE(prompt.start(QString::fromLatin1(c.wmClass)));
        ASSERT_TRUE(prompt.activate()); // managed by the window manager by now, not in the middle of reparenting
        EXPECT_EQ(monitor.promptWindowShown(), c.prompt) << c.wmClass;
        EXPECT_EQ(monitor.isSecureInputEnabled(), c.prompt) << c.wmClass;
    }
    EXPECT_FALSE(monitor.isSecureInputEnabled()) << "gone with its window";
}

TEST(SecureInputMonitor, WithoutADisplayReadsOff) {
    // With no server to ask, secure input counts as off.
    SecureInputMonitor monitor(":4242");
    EXPECT_FALSE(monitor.isSecureInputEnabled());
}

} // namespace
} // namespace vimo
