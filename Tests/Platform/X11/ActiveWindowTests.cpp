/*
 * Activates windows of helper processes and of the test process itself, and checks which
 * application is then reported as being in front. The watcher hands the owner of the active window
 * to the resolver, which matches it against desktop entries written to a temporary directory, and
 * the tracker follows the watcher's reports. An activation takes a moment to get that far, so the
 * tests poll with waitUntil before they compare the tracker's state.
 */
#include "Core/Identifier.h"
#include "Engine/Capture/FrontmostAppTracker.h"
#include "Platform/Linux/WindowApplicationResolver.h"
#include "Platform/X11/ActiveWindowWatcher.h"
#include "Support/TestEnvironment.h"
#include "XTestSupport.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// The file name without its suffix is the id that comes back as bundleID. The ASSERT inside
// returns from this function only, which is why it has to return void.
void writeEntry(const QString& dataDir, const QString& id, const QByteArray& body) {
    QDir().mkpath(dataDir + QStringLiteral("/applications"));
    QFile f(dataDir + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\n" + body);
}

// With --sync xdotool waits for the activation itself, but the watcher may still lag behind, so
// callers wait for its state as well.
void activate(const QByteArray& windowId) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(windowId)});
}

class ActiveWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Exec names a program that does not exist, so the window's class has to lead to this
        // entry, not its executable.
        writeEntry(data.path(), QStringLiteral("org.example.VimoProbe"),
                   "Name=Vimo Probe\nStartupWMClass=VimoProbe\nExec=/nonexistent/probe %U\n");
        writeEntry(data.path(), QStringLiteral("other-editor"), "Name=Other Editor\nExec=other-editor\n");
    }

    // The order of these members matters: the resolver reads the directory's path and the
    // watcher's callback uses the resolver. Destruction runs in reverse, so the watcher goes
    // before what its callback needs.
    TempDir data;
    WindowApplicationResolver resolver{bundleIdentifier(), {data.path()}};
    ActiveWindowWatcher watcher{[this](const WindowOwner& owner) { return resolver.resolve(owner); }};
    SystemDateProvider dates;
};

} // namespace

TEST_F(ActiveWindowTest, AnotherProcessWindowActivatedIsReportedAsItsDesktopApplication) {
    ASSERT_TRUE(watcher.isConnected());
    FrontmostAppTracker tracker(bundleIdentifier(), &watcher, watcher.currentApplication(), dates);

    auto probe = startTestClient({"window", "vimo-probe", "VimoProbe"});
    ASSERT_TRUE(probe->readyLine.startsWith("ready ")) << probe->readyLine.constData();
    // Skips the six characters of "ready "; the rest of the line is the window id in the form
    // xdotool takes.
    const QByteArray probeWindow = probe->readyLine.mid(6);
    activate(probeWindow);
    const AppRef probeApp{QStringLiteral("org.example.VimoProbe"), QStringLiteral("Vimo Probe")};
    ASSERT_TRUE(waitUntil([&] { return tracker.frontmostApp() == probeApp; }));

    // The raw owner is checked next to the resolved application, so a failure shows whether
    // reading the window or matching the entry went wrong.
    const std::optional<WindowOwner> owner = watcher.currentOwner();
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->pid, probe->pid());
    EXPECT_EQ(owner->wmInstance, QStringLiteral("vimo-probe"));
    EXPECT_EQ(owner->wmClass, QStringLiteral("VimoProbe"));
    EXPECT_EQ(watcher.currentApplication(), probeApp);

    // A window without a desktop entry is an activation without an application: nothing in front, yet the probe
    // still counts as recently frontmost.
    auto stranger = startTestClient({"window", "stranger", "NoSuchApplication"});
    activate(stranger->readyLine.mid(6));
    ASSERT_TRUE(waitUntil([&] { return !tracker.frontmostApp().has_value(); }));
    EXPECT_EQ(tracker.recentlyFrontmost(60), QList<AppRef>{probeApp});

    activate(probeWindow);
    ASSERT_TRUE(waitUntil([&] { return tracker.frontmostApp() == probeApp; }));
}

TEST_F(ActiveWindowTest, TheProgramsOwnWindowLeavesThePreviousApplicationInFront) {
    // Starting without an application means the probe can only get in front through a reported
    // activation.
    FrontmostAppTracker tracker(bundleIdentifier(), &watcher, std::nullopt, dates);
    auto probe = startTestClient({"window", "vimo-probe", "VimoProbe"});
    activate(probe->readyLine.mid(6));
    const AppRef probeApp{QStringLiteral("org.example.VimoProbe"), QStringLiteral("Vimo Probe")};
    ASSERT_TRUE(waitUntil([&] { return tracker.frontmostApp() == probeApp; }))
        << "owner pid " << (watcher.currentOwner() ? watcher.currentOwner()->pid : -1) << " class "
        << (watcher.currentOwner() ? watcher.currentOwner()->wmClass.toStdString() : "") << " app "
        << (watcher.currentApplication() ? watcher.currentApplication()->bundleID.toStdString() : "none") << " tracker "
        << (tracker.frontmostApp() ? tracker.frontmostApp()->bundleID.toStdString() : "none");

    // A window of this very process.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const char wmClass[] = "vimo\0Vimo\0";
    // WM_CLASS holds the instance and the class, each ended by a zero byte. The array has 11 bytes
    // with the literal's own terminator, so 10 are sent.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, own, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass - 1,
                        wmClass);
    xcb_map_window(c, own);
    // Requests are buffered on our side; without the flush the server might not know the window
    // when xdotool, another client, asks for it.
    xcb_flush(c);
    // Handlers run in the order they subscribed, so once this one sees our window the tracker has seen it too.
    std::atomic<bool> sawOwn{false};
    const int token = watcher.subscribe([&](const std::optional<AppRef>& app) {
        if (app && app->bundleID == bundleIdentifier())
            sawOwn = true;
    });
    activate(QByteArray::number(own));
    ASSERT_TRUE(waitUntil([&] { return sawOwn.load(); }));
    // The handler refers to a local variable, while the watcher belongs to the fixture and
    // outlives this function body.
    watcher.unsubscribe(token);
    // The watcher does report the program itself, with its identifier as the name too. Keeping the
    // probe in front is the tracker's doing.
    EXPECT_EQ(watcher.currentApplication(), (AppRef{bundleIdentifier(), bundleIdentifier()}));
    EXPECT_EQ(tracker.frontmostApp(), probeApp);
    xcb_disconnect(c);
}
