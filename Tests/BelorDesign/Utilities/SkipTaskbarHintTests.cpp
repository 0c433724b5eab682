// The skip-taskbar hint on real windows, read back from the X server the way a taskbar would.
#include "BelorDesign/Utilities/BelorDockVisibility.h"
#include "Platform/X11/SkipTaskbarHint.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace vimo;

namespace {

// A connection of its own, apart from the one Qt uses, so the answer comes from the server and not
// from Qt's state. Null arguments select the display named by DISPLAY.
struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
};

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet, so an unused name still
    // gets an id. The reply is allocated by xcb and has to be freed by the caller.
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

// Whether the window's _NET_WM_STATE (as the window manager keeps it) holds the skip-taskbar atom.
bool skipsTaskbar(QWidget* w) {
    Connection conn;
    const xcb_atom_t state = atom(conn.c, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(conn.c, "_NET_WM_STATE_SKIP_TASKBAR");
    // Reads up to 64 four-byte units, one per atom, without deleting the property. A failed
    // request gives a null reply, which counts as not skipping.
    auto* r = xcb_get_property_reply(
        conn.c, xcb_get_property(conn.c, 0, xcb_window_t(w->winId()), state, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool found = false;
    if (r) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        // The length is in bytes and an atom takes four, so 12 bytes mean three atoms.
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            found = found || atoms[i] == skip;
        std::free(r);
    }
    return found;
}

} // namespace

TEST(SkipTaskbarHintTest, AccessoryWindowsStayOutOfTheTaskbarAndRegularOnesComeBack) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    BelorDockVisibility& dock = BelorDockVisibility::shared();
    dock.setNativeHint(&x11::setSkipTaskbarHint);
    // Reported as inactive, so the switches below change the hint without scheduling a restore
    // that would activate windows during the test.
    dock.setIsActiveSource([] { return false; });
    dock.setActivationPolicy(BelorActivationPolicy::accessory);

    auto before = std::make_unique<QWidget>();
    before->resize(200, 120);
    before->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(before.get(), 30000));
    // The window manager updates the property in its own time, so the state is polled for up to
    // ten seconds instead of being read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return skipsTaskbar(before.get()); }, 10000));

    // Acts on the shared dock set up above, on a window that is already mapped, so the hint has to
    // change without showing the window again.
    setDockVisibility(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !skipsTaskbar(before.get()); }, 10000));

    setDockVisibility(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return skipsTaskbar(before.get()); }, 10000));

    // A window shown after the switch carries the hint from its first map on.
    auto after = std::make_unique<QWidget>();
    after->resize(200, 120);
    after->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(after.get(), 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return skipsTaskbar(after.get()); }, 10000));
}
