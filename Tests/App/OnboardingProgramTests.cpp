// The real program's first run under the test's own X server and window manager, each run with an empty home of
// its own, driven with the pointer and the keyboard as a user would.
#include "ProgramRunner.h"
#include "Support/TestEnvironment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vimo::test;

namespace {

const QString kRunning = QStringLiteral("Vimo is running");
const QString kTitle = QStringLiteral("Welcome to Vimo");
constexpr quint16 kShiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

QStringList lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

// The program's mapped windows.
QStringList shownWindows(ProgramRun& run) {
    return lines(runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(run.process().processId())}));
}

// Every window of the program with the first-run title, mapped or not.
QStringList firstRunWindows(ProgramRun& run) {
    return lines(
        runTool("xdotool", {"search", "--all", "--pid", QString::number(run.process().processId()), "--name", kTitle}));
}

// Whether the window manager has let go of every window. X reuses a finished program's window ids for the next
// one, and a window manager still holding the old window under that id mistakes the new one for it.
bool noManagedWindows() {
    return !runTool("xprop", {"-root", "_NET_CLIENT_LIST"}).contains("0x");
}

// Clicks in the window at `x` from its left edge (from its right edge when negative) and `y` from its top (from
// its bottom when negative). The window's place is asked of the X server, inside the window manager's frame.
void clickIn(const QString& window, int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window.toUInt(), root, 0, 0), nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, window.toUInt()), nullptr);
    if (origin && size)
        // No --sync: it waits for the pointer to move, and a second click finds it already there.
        runTool("xdotool", {"mousemove", QString::number(origin->dst_x + (x < 0 ? size->width + x : x)),
                            QString::number(origin->dst_y + (y < 0 ? size->height + y : y)), "click", "1"});
    std::free(origin);
    std::free(size);
    xcb_disconnect(c);
}

// The bottom bar's forward button ("Continue", then "Get Started"): its right end is 24 points in from the right
// edge, its middle about 28 points up from the bottom.
void pressForward(const QString& window) {
    clickIn(window, -50, -28);
}

// The Setup step's shortcut field, at the right end of its first row. A click while the step is still sliding in
// meets nothing, so it is clicked again until recording has let the hotkey go.
bool startRecording(const QString& window) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        clickIn(window, -60, 100);
        if (eventually([] { return freeForAnotherProgram(XKB_KEY_c, kShiftSuper); }, 1500))
            return true;
    }
    return false;
}

// What a click on the title bar's close button sends: the window manager's request to close, WM_DELETE_WINDOW.
void askToClose(const QString& window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: a connection closed right after an unchecked send can lose the message.
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_send_event_checked(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                    reinterpret_cast<const char*>(&message)));
    std::free(error);
    xcb_disconnect(c);
}

bool completedOnboarding(const ProgramHome& home) {
    QFile file(home.root + "/config/app.vimo.Vimo/vimo.settings.v1");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QJsonDocument::fromJson(file.readAll()).object().value("hasCompletedOnboarding").toBool();
}

class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(eventually(noManagedWindows)); }
    TempDir dir;
    ProgramHome home{dir.path()};
};

} // namespace

TEST(FirstRun, TheFirstLaunchShowsOnlyTheFirstRunWindowWhateverTheArguments) {
    const QStringList argumentSets[] = {
        {},
        {"--open-settings"},
        {"--open-panel"},
        {"--open-settings", "--settings-section", "Privacy", "--open-panel"},
    };
    for (const QStringList& arguments : argumentSets) {
        ASSERT_TRUE(eventually(noManagedWindows));
        TempDir caseDir;
        const ProgramHome caseHome{caseDir.path()};
        ProgramRun run(caseHome, arguments);
        const std::string what = arguments.join(' ').toStdString();
        ASSERT_TRUE(run.waitForOutput(kRunning)) << what << "\n" << run.output().toStdString();
        const QString window = waitForShownWindow(kTitle);
        ASSERT_FALSE(window.isEmpty()) << what << "\n" << run.output().toStdString();
        EXPECT_EQ(shownWindows(run), QStringList{window}) << what;
        // Asked for as a pager asks, the window manager makes it the active window.
        EXPECT_TRUE(eventually([&] { return activeWindow() == window; })) << what;
        EXPECT_FALSE(run.output().contains("Panel toggled")) << what;
        run.terminate();
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.process().exitCode(), 0);
    }
}

TEST_F(FirstRunTest, CompletingItIsRecordedClosesTheWindowAndLaterLaunchesOpenNoWindow) {
    {
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
        const QString window = waitForShownWindow(kTitle);
        ASSERT_FALSE(window.isEmpty()) << run.output().toStdString();
        for (int step = 0; step < 5; ++step)
            pressForward(window);
        ASSERT_TRUE(eventually([&] { return shownWindows(run).isEmpty(); })) << run.output().toStdString();
        EXPECT_TRUE(completedOnboarding(home));
        EXPECT_EQ(run.process().state(), QProcess::Running);
        EXPECT_EQ(run.output().count("Ctrl+V event tap installed"), 1) << run.output().toStdString();
        run.terminate();
        ASSERT_TRUE(run.waitForExit());
    }
    ASSERT_TRUE(eventually(noManagedWindows));
    ProgramRun again(home, {"--open-panel"});
    ASSERT_TRUE(again.waitForOutput(kRunning)) << again.output().toStdString();
    // The window would exist by now: the launch builds it before it reports that it runs.
    EXPECT_TRUE(firstRunWindows(again).isEmpty());
    again.terminate();
    EXPECT_TRUE(again.waitForExit());
}

TEST_F(FirstRunTest, ClosingItWithoutCompletingKeepsTheProgramAndBringsItBackAtTheNextLaunch) {
    {
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
        const QString window = waitForShownWindow(kTitle);
        ASSERT_FALSE(window.isEmpty()) << run.output().toStdString();
        pressForward(window); // on to the second step, then closed
        askToClose(window);
        ASSERT_TRUE(eventually([&] { return shownWindows(run).isEmpty(); }))
            << shownWindows(run).join(',').toStdString() << " / " << window.toStdString() << "\n"
            << run.output().toStdString();
        EXPECT_EQ(run.process().state(), QProcess::Running);
        EXPECT_FALSE(run.output().contains("Vimo stopped"));
        EXPECT_FALSE(completedOnboarding(home));
        run.terminate();
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.process().exitCode(), 0);
    }
    ASSERT_TRUE(eventually(noManagedWindows));
    ProgramRun again(home);
    ASSERT_TRUE(again.waitForOutput(kRunning)) << again.output().toStdString();
    EXPECT_FALSE(waitForShownWindow(kTitle).isEmpty()) << again.output().toStdString();
    again.terminate();
    EXPECT_TRUE(again.waitForExit());
}

TEST_F(FirstRunTest, RecordingOnTheSetupStepLetsTheHotkeyGoAndTheRecordedOneWorksAfterwards) {
    constexpr quint16 controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    const QString window = waitForShownWindow(kTitle);
    ASSERT_FALSE(window.isEmpty()) << run.output().toStdString();
    ASSERT_TRUE(eventually([&] { return activeWindow() == window; }));
    for (int step = 0; step < 3; ++step)
        pressForward(window);
    ASSERT_FALSE(freeForAnotherProgram(XKB_KEY_c, kShiftSuper));

    // Recording lets the hotkey go.
    ASSERT_TRUE(startRecording(window)) << run.output().toStdString();
    // The old hotkey pressed now is recorded, not obeyed: the panel stays as it is and the hotkey comes back.
    runTool("xdotool", {"key", "super+shift+c"});
    ASSERT_TRUE(eventually([] { return !freeForAnotherProgram(XKB_KEY_c, kShiftSuper); }))
        << run.output().toStdString();
    EXPECT_FALSE(run.output().contains("Panel toggled")) << run.output().toStdString();

    // A new one, recorded the same way, works at once and the old one is let go.
    ASSERT_TRUE(startRecording(window));
    runTool("xdotool", {"key", "ctrl+alt+k"});
    ASSERT_TRUE(run.waitForOutput("Shortcut \"togglePanel\" is ⌃⌥K")) << run.output().toStdString();
    EXPECT_TRUE(freeForAnotherProgram(XKB_KEY_c, kShiftSuper));
    EXPECT_FALSE(freeForAnotherProgram(XKB_KEY_k, controlAlt));
    runTool("xdotool", {"key", "ctrl+alt+k"});
    EXPECT_TRUE(run.waitForOutput("Panel toggled")) << run.output().toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
}
