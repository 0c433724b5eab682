// The real program's panel under the test's own X server: opened with the hotkey over a window of another
// process, searched by typing, and pasting into that window in each of the three ways Return pastes.
#include "KeyPostTargetProcess.h"
#include "Platform/X11/XConnection.h"
#include "ProgramRunner.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace vimo::test;

namespace {

// The X server as another client sees it.
class Screen {
public:
    Screen() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Screen() { xcb_disconnect(c_); }

    bool viewable(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool result = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return result;
    }
    bool focusWithin(xcb_window_t w) { return vimo::x11::focusWithin(c_, w); }

private:
    xcb_connection_t* c_;
};

xcb_window_t panelWindow() {
    const QString found = runTool("xdotool", {"search", "--name", "^Vimo clips$"}).trimmed();
    return found.isEmpty() ? 0 : found.split('\n').first().toUInt();
}

class PanelPasteProgramTest : public ::testing::Test {
protected:
    TempDir dir;
    ProgramHome home{dir.path()};
    Screen screen;
    KeyPostTargetProcess target;
    std::unique_ptr<ProgramRun> run;

    void SetUp() override {
        const QString folder = home.root + "/config/app.vimo.Vimo";
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + "/vimo.settings.v1");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"hasCompletedOnboarding": true})");
        file.close();
        run = std::make_unique<ProgramRun>(home);
        ASSERT_TRUE(run->waitForOutput("Vimo is running")) << log();
        ASSERT_TRUE(run->waitForOutput("Ctrl+V event tap installed")) << log();
        ASSERT_TRUE(target.start());
    }
    void TearDown() override {
        run->terminate();
        EXPECT_TRUE(run->waitForExit());
        EXPECT_EQ(run->process().exitCode(), 0);
    }
    // What the program has written so far, for a failure's message.
    std::string log() {
        run->process().waitForReadyRead(0);
        return run->output().toStdString();
    }

    // Copies `text` with xclip (the owner until it is stopped) and waits until the program has stored it.
    void copy(const QString& text) {
        QProcess owner;
        ASSERT_TRUE(copyWithXclip(owner, text));
        const bool arrived =
            eventually([&] { return storedTexts(home.dataDirectory() + "/vimo.sqlite").contains(text); }, 30000);
        owner.kill();
        owner.waitForFinished(5000);
        ASSERT_TRUE(arrived) << log();
    }
    // The hotkey over the target window, which has the focus; the panel's window once it is up with the focus.
    xcb_window_t openPanel() {
        if (!screen.focusWithin(target.window()))
            EXPECT_TRUE(target.activate() && eventually([&] { return screen.focusWithin(target.window()); }));
        runTool("xdotool", {"key", "super+shift+c"});
        xcb_window_t panel = 0;
        eventually([&] {
            panel = panel ? panel : panelWindow();
            return panel && screen.viewable(panel) && screen.focusWithin(panel);
        });
        if (panel && screen.viewable(panel) && screen.focusWithin(panel))
            return panel;
        ADD_FAILURE() << "panel " << panel << " viewable " << (panel && screen.viewable(panel)) << " focused "
                      << (panel && screen.focusWithin(panel)) << " active "
                      << runTool("xdotool", {"getactivewindow"}).toStdString() << " target " << target.window();
        return 0;
    }
};

} // namespace

TEST_F(PanelPasteProgramTest, EachWayOfPastingLandsInTheWindowTheUserCameFromWithTheFocus) {
    // The link's tracking parameter goes on the way out, unless the original is asked for.
    const QString link = QStringLiteral("https://example.org/page?utm_source=news&id=7");
    const QString cleaned = QStringLiteral("https://example.org/page?id=7");
    copy(link);
    copy(QStringLiteral("an unrelated newer note"));

    struct Case {
        const char* keys;
        QString pasted;
    } cases[] = {
        {"Return", cleaned},
        {"shift+Return", cleaned}, // plain text: the same text for a clip that has only plain text
        {"alt+Return", link},      // the original, as it was copied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(target.sync());
        target.clearSeen();
        const xcb_window_t panel = openPanel();
        ASSERT_TRUE(panel) << log();
        // Typed into the search field; the keys act on the list of what was typed.
        runTool("xdotool", {"type", "example.org"});
        runTool("xdotool", {"key", c.keys});
        const std::optional<QString> pasted = target.waitForLine("paste ", 15000);
        ASSERT_TRUE(pasted) << target.seen().join('|').toStdString() << "\n" << log();
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(pasted->mid(6).toLatin1())), c.pasted);
        EXPECT_FALSE(screen.viewable(panel));
        EXPECT_TRUE(eventually([&] { return screen.focusWithin(target.window()); }))
            << "the focus ends where the user came from";
    }
    EXPECT_FALSE(run->output().contains("Notice: Copied")) << log();
}
