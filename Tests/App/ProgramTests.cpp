// The real program under the test's own X server, each run with an empty home of its own.
#include "EventTapFakeKeyboard.h"
#include "KeyPostTargetProcess.h"
#include "Platform/X11/XConnection.h"
#include "ProgramRunner.h"
#include "Support/DamagedDatabase.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <tuple>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vimo::test;

namespace {

const QString kRunning = QStringLiteral("Vimo is running");
const QString kStopped = QStringLiteral("Vimo stopped");

// The texts and search texts of every stored clip, read the way any other program would: read-only.
QStringList storedTexts(const QString& databasePath) {
    QStringList texts;
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(databasePath) + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT title, coalesce(search_text, '') FROM item", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return texts;
}

// Copies `text` with xclip, which stays the owner in the foreground until it is stopped, and waits for it to be in
// the history. False when it never arrived.
bool copyAndWaitUntilStored(const QString& text, const QString& databasePath) {
    QProcess owner;
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    if (!owner.waitForStarted())
        return false;
    owner.write(text.toUtf8());
    owner.waitForBytesWritten(5000);
    owner.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (!storedTexts(databasePath).contains(text) && waited.elapsed() < 30000)
        QThread::msleep(100); // polling for the clip, not waiting out a delay
    const bool stored = storedTexts(databasePath).contains(text);
    owner.kill();
    owner.waitForFinished(5000);
    return stored;
}

// Finds the launch alert by its title and presses its OK button with the keyboard. False when it never showed.
bool dismissAlert(const QString& title) {
    const QString found = runTool("timeout", {"30", "xdotool", "search", "--sync", "--name", title}).trimmed();
    if (found.isEmpty())
        return false;
    const QString window = found.split('\n').first();
    runTool("xdotool", {"windowactivate", "--sync", window, "key", "Return"});
    return true;
}

// Whether an image's recognised text holds `word`, and whether the full-text index finds it.
std::pair<bool, bool> recognised(const QString& databasePath, const QString& word) {
    bool stored = false, found = false;
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(databasePath) + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        const QByteArray like = "%" + word.toUtf8() + "%";
        const QByteArray match = "\"" + word.toUtf8() + "\"";
        for (auto [sql, arg, flag] :
             {std::tuple{"SELECT count(*) FROM item WHERE kind = 'image' AND ocr_text LIKE ?", &like, &stored},
              std::tuple{"SELECT count(*) FROM item_fts WHERE item_fts MATCH ?", &match, &found}}) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(stmt, 1, arg->constData(), int(arg->size()), SQLITE_TRANSIENT);
                if (sqlite3_step(stmt) == SQLITE_ROW)
                    *flag = sqlite3_column_int(stmt, 0) > 0;
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return {stored, found};
}

class ProgramTest : public ::testing::Test {
protected:
    TempDir dir;
    ProgramHome home{dir.path()};
};

} // namespace

TEST_F(ProgramTest, StartsInstallsTheTapAndQuitsCleanlyOnSigterm) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    // Xvfb offers XTEST and XInput 2.2, so the trust check passes at launch and the Ctrl+V tap goes in.
    EXPECT_TRUE(run.output().contains("Ctrl+V event tap installed")) << run.output().toStdString();
    EXPECT_FALSE(run.output().contains("Launch alert")) << run.output().toStdString();
    EXPECT_TRUE(QFile::exists(home.dataDirectory() + "/vimo.sqlite"));

    run.terminate();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(run.output().contains(kStopped)) << run.output().toStdString();
}

TEST_F(ProgramTest, SigintRunsTheSameQuitSequence) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    ::kill(pid_t(run.process().processId()), SIGINT);
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(run.output().contains(kStopped)) << run.output().toStdString();
}

TEST_F(ProgramTest, SecondInstanceForTheSameUserExitsAtOnce) {
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForOutput(kRunning)) << first.output().toStdString();

    ProgramRun second(home);
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 3);
    EXPECT_TRUE(second.output().contains("Vimo is already running for this user")) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(kRunning));
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // The lock goes with the first instance: the next start is a normal one.
    first.terminate();
    ASSERT_TRUE(first.waitForExit());
    ProgramRun third(home);
    EXPECT_TRUE(third.waitForOutput(kRunning)) << third.output().toStdString();
    third.terminate();
    EXPECT_TRUE(third.waitForExit());
}

TEST_F(ProgramTest, DamagedHistoryIsReportedOnceAndKeptAside) {
    // A file that is no database at all, and a real history one of whose table pages a failing disk overwrote.
    const std::function<bool(const ProgramHome&)> damages[] = {
        [](const ProgramHome& h) {
            QFile damaged(h.dataDirectory() + "/vimo.sqlite");
            return damaged.open(QIODevice::WriteOnly) && damaged.write(QByteArray(4096, '\x5a')) == 4096;
        },
        [](const ProgramHome& h) {
            ProgramRun first(h);
            if (!first.waitForOutput(kRunning))
                return false;
            first.terminate();
            return first.waitForExit() && damageRootPage(h.dataDirectory() + "/vimo.sqlite", "item");
        },
    };
    for (const auto& damage : damages) {
        TempDir caseDir;
        const ProgramHome caseHome{caseDir.path()};
        QDir().mkpath(caseHome.dataDirectory());
        ASSERT_TRUE(damage(caseHome));
        {
            ProgramRun run(caseHome);
            ASSERT_TRUE(dismissAlert("History Was Reset")) << run.output().toStdString();
            // Closing the alert, the one window there is, leaves the program running.
            ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
            EXPECT_EQ(run.process().state(), QProcess::Running);
            EXPECT_EQ(run.output().count("Launch alert"), 1);
            const QStringList kept = QDir(caseHome.dataDirectory()).entryList({"vimo.corrupt-*.sqlite"}, QDir::Files);
            EXPECT_EQ(kept.size(), 1);
            run.terminate();
            ASSERT_TRUE(run.waitForExit());
        }
        ProgramRun again(caseHome);
        ASSERT_TRUE(again.waitForOutput(kRunning)) << again.output().toStdString();
        EXPECT_FALSE(again.output().contains("Launch alert")) << again.output().toStdString();
        again.terminate();
        EXPECT_TRUE(again.waitForExit());
    }
}

TEST_F(ProgramTest, SigtermWhileTheLaunchAlertIsUpStillQuits) {
    QDir().mkpath(home.dataDirectory());
    {
        QFile damaged(home.dataDirectory() + "/vimo.sqlite");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, '\x33'));
    }
    ProgramRun run(home);
    const QString found =
        runTool("timeout", {"30", "xdotool", "search", "--sync", "--name", "History Was Reset"}).trimmed();
    ASSERT_FALSE(found.isEmpty()) << run.output().toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(run.output().contains(kStopped)) << run.output().toStdString();
}

TEST_F(ProgramTest, UnopenableHistoryRunsOnAThrowAwayStoreThatTheNextLaunchRemoves) {
    // A plain file where the data folder belongs: the history cannot be opened there.
    QDir().mkpath(home.root + "/data");
    {
        QFile blocker(home.dataDirectory());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    const QString runtime = home.root + "/runtime";
    QStringList firstFallback;
    {
        ProgramRun run(home);
        ASSERT_TRUE(dismissAlert("History Unavailable")) << run.output().toStdString();
        ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
        EXPECT_TRUE(run.output().contains("History store failed to open")) << run.output().toStdString();
        firstFallback = QDir(runtime).entryList({"vimo-fallback-*"}, QDir::Dirs);
        ASSERT_EQ(firstFallback.size(), 1);
        EXPECT_TRUE(QFile::exists(runtime + "/" + firstFallback.first() + "/vimo.sqlite"));
        run.terminate();
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.process().exitCode(), 0);
    }
    ProgramRun again(home);
    ASSERT_TRUE(dismissAlert("History Unavailable")) << again.output().toStdString();
    ASSERT_TRUE(again.waitForOutput(kRunning)) << again.output().toStdString();
    const QStringList now = QDir(runtime).entryList({"vimo-fallback-*"}, QDir::Dirs);
    EXPECT_EQ(now.size(), 1);
    EXPECT_FALSE(now.contains(firstFallback.first()));
    again.terminate();
    EXPECT_TRUE(again.waitForExit());
}

TEST_F(ProgramTest, CopiesInAnotherProgramReachTheHistory) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();

    const QStringList clips{"first clip from xclip", "second clip, copied later"};
    const QString database = home.dataDirectory() + "/vimo.sqlite";
    for (const QString& clip : clips)
        EXPECT_TRUE(copyAndWaitUntilStored(clip, database)) << clip.toStdString() << "\n" << run.output().toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.process().exitCode(), 0);
    // Both clips outlive the program.
    const QStringList stored = storedTexts(database);
    for (const QString& clip : clips)
        EXPECT_TRUE(stored.contains(clip)) << clip.toStdString();
}

// A page of the history damaged under the running program: the copy that meets it starts a fresh history and is
// kept there, the user is told once, and copying goes on.
TEST_F(ProgramTest, ACopyThatMeetsDamageWhileRunningIsKeptInAFreshHistory) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    const QString database = home.dataDirectory() + "/vimo.sqlite";
    ASSERT_TRUE(copyAndWaitUntilStored("copied before the damage", database)) << run.output().toStdString();
    bool damaged = false;
    for (int attempt = 0; attempt < 20 && !damaged; ++attempt)
        damaged = damageRootPage(database, "item"); // the program may be reading just then
    ASSERT_TRUE(damaged);

    EXPECT_TRUE(copyAndWaitUntilStored("copied onto the damage", database)) << run.output().toStdString();
    ASSERT_TRUE(dismissAlert("History Was Reset")) << run.output().toStdString();
    EXPECT_TRUE(copyAndWaitUntilStored("copied afterwards", database)) << run.output().toStdString();
    EXPECT_FALSE(storedTexts(database).contains("copied before the damage"));
    EXPECT_EQ(QDir(home.dataDirectory()).entryList({"vimo.corrupt-*.sqlite"}, QDir::Files).size(), 1);
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_FALSE(run.output().contains("Capture store failed")) << run.output().toStdString();
    EXPECT_EQ(run.output().count("Alert: History Was Reset"), 1) << run.output().toStdString();
}

TEST_F(ProgramTest, AnImageOfTextIsRecognisedWhileIdleAndFoundBySearch) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    // A screenshot of text, copied as a PNG by another program.
    QImage image(900, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(56);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(30, 120, QStringLiteral("Quarterly Invoice"));
    }
    const QString png = dir.file("text.png");
    ASSERT_TRUE(image.save(png, "PNG"));
    QProcess owner;
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(owner.waitForStarted());
    // Recognition waits for five idle seconds (nobody types on this server), then stores the text.
    const QString database = home.dataDirectory() + "/vimo.sqlite";
    QElapsedTimer waited;
    waited.start();
    while (!recognised(database, "Quarterly").second && waited.elapsed() < 60000)
        QThread::msleep(200); // polling for the text, not waiting out a delay
    const auto [stored, found] = recognised(database, "Quarterly");
    EXPECT_TRUE(stored) << run.output().toStdString();
    EXPECT_TRUE(found);
    owner.kill();
    owner.waitForFinished(5000);
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
}

TEST_F(ProgramTest, CtrlVOfASecretIntoSlackWithDefaultSettingsPastesItRedactedThenRestores) {
    // The desktop knows the target window as Slack: its desktop entry claims the window's class.
    QDir().mkpath(home.root + "/data/applications");
    {
        QFile entry(home.root + "/data/applications/slack.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Slack\nExec=slack\nStartupWMClass=Slack\n");
    }
    // The keyboard first: the program grabs Ctrl+V on every master keyboard present when its tap starts.
    EventTapFakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.setUp());
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput("Ctrl+V event tap installed")) << run.output().toStdString();

    KeyPostTargetProcess target;
    ASSERT_TRUE(target.start("Slack"));
    ASSERT_TRUE(target.activate());

    const QByteArray secret = "key ghp_" + QByteArray("aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY3z4A") + " end";
    QProcess owner;
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    ASSERT_TRUE(owner.waitForStarted());
    owner.write(secret);
    owner.waitForBytesWritten(5000);
    owner.closeWriteChannel();
    const QString database = home.dataDirectory() + "/vimo.sqlite";
    QElapsedTimer waited;
    waited.start();
    while (storedTexts(database).isEmpty() && waited.elapsed() < 30000)
        QThread::msleep(100); // polling for the capture, not waiting out a delay
    ASSERT_FALSE(storedTexts(database).isEmpty()) << run.output().toStdString();

    ASSERT_TRUE(keyboard.focus(target.window()));
    ASSERT_TRUE(target.sync());
    target.clearSeen();
    ASSERT_TRUE(keyboard.ctrlV(55)); // V on the evdev layout
    const auto pasted = target.waitForLine("paste ", 15000);
    ASSERT_TRUE(pasted) << target.seen().join('|').toStdString() << "\n" << run.output().toStdString();
    EXPECT_EQ(QByteArray::fromHex(pasted->mid(6).toLatin1()), QByteArray("key [REDACTED:github-pat] end"))
        << run.output().toStdString();

    // The swap is undone two seconds later: every program reads the original again.
    waited.restart();
    while (runTool("xclip", {"-selection", "clipboard", "-o"}).toUtf8() != secret && waited.elapsed() < 15000)
        QThread::msleep(100); // polling for the restore, not waiting out a delay
    EXPECT_EQ(runTool("xclip", {"-selection", "clipboard", "-o"}).toUtf8(), secret) << run.output().toStdString();
    owner.kill();
    owner.waitForFinished(5000);
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
}

// Whether another program could grab a combination on the root window now (and lets it go again at once).
static bool freeForAnotherProgram(xcb_keysym_t keysym, uint16_t modifiers) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool free = code && !e;
    std::free(e);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return free;
}

TEST_F(ProgramTest, TheHotkeyTogglesThePanelAndARecordedOneHoldsAfterARestart) {
    constexpr uint16_t shiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4,
                       controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    {
        ProgramRun run(home);
        ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
        EXPECT_TRUE(run.output().contains("Shortcut \"togglePanel\" is ⇧⌘C")) << run.output().toStdString();
        EXPECT_FALSE(freeForAnotherProgram(XKB_KEY_c, shiftSuper));
        runTool("xdotool", {"key", "super+shift+c"});
        EXPECT_TRUE(run.waitForOutput("Panel toggled")) << run.output().toStdString();
        run.terminate();
        ASSERT_TRUE(run.waitForExit());
    }
    // ⌃⌥K as a recorder stores it, in the shortcut registry's file.
    ASSERT_TRUE(QDir().mkpath(home.root + "/config/app.vimo.Vimo"));
    QFile stored(home.root + "/config/app.vimo.Vimo/GlobalShortcut.togglePanel");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(R"({"keyCode":40,"modifiers":12})");
    stored.close();
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    EXPECT_TRUE(run.output().contains("Shortcut \"togglePanel\" is ⌃⌥K")) << run.output().toStdString();
    EXPECT_TRUE(freeForAnotherProgram(XKB_KEY_c, shiftSuper)) << "the old combination is not held";
    EXPECT_FALSE(freeForAnotherProgram(XKB_KEY_k, controlAlt));
    runTool("xdotool", {"key", "ctrl+alt+k"});
    EXPECT_TRUE(run.waitForOutput("Panel toggled")) << run.output().toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
}

namespace {

// The settings a user's earlier session left, as the program stores them; fields not given keep their defaults.
void writeSettings(const ProgramHome& home, const QByteArray& json) {
    const QString folder = home.root + "/config/app.vimo.Vimo";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/vimo.settings.v1");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// The X server as any other client, a taskbar or a pager, sees it.
struct Display {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~Display() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QByteArray atomName(xcb_atom_t a) {
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
        QByteArray name = r ? QByteArray(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r)) : QByteArray();
        std::free(r);
        return name;
    }
    QList<quint32> property(xcb_window_t w, const char* name, xcb_atom_t type) {
        QList<quint32> values;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), type, 0, 64), nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const quint32*>(xcb_get_property_value(r));
            values = QList<quint32>(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return values;
    }
    QList<QByteArray> states(xcb_window_t w) {
        QList<QByteArray> names;
        for (const quint32 a : property(w, "_NET_WM_STATE", XCB_ATOM_ATOM))
            names << atomName(a);
        return names;
    }
    bool exists(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool found = r != nullptr;
        std::free(r);
        return found;
    }
    bool viewable(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool result = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return result;
    }
    bool focusWithin(xcb_window_t w) { return vimo::x11::focusWithin(c, w); }
    // The panel's window, once the program has made it.
    xcb_window_t panel() {
        const QString found = runTool("xdotool", {"search", "--name", "^Vimo clips$"}).trimmed();
        return found.isEmpty() ? 0 : found.split('\n').first().toUInt();
    }
};

// Polls what the X server reports, not waiting out a delay; false when it never came true.
bool eventually(const std::function<bool()>& condition, int limitMs = 15000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class PanelProgramTest : public ProgramTest {
protected:
    Display x;
    KeyPostTargetProcess target;

    // The program with its first run done, and the window the user works in, active.
    std::unique_ptr<ProgramRun> start(const QByteArray& settings = R"({"hasCompletedOnboarding": true})") {
        writeSettings(home, settings);
        auto run = std::make_unique<ProgramRun>(home);
        EXPECT_TRUE(run->waitForOutput(kRunning)) << run->output().toStdString();
        EXPECT_TRUE(target.start());
        EXPECT_TRUE(target.activate());
        return run;
    }
    // The hotkey, and the panel up with the keyboard focus; its window, 0 when it never came.
    xcb_window_t openPanel() {
        runTool("xdotool", {"key", "super+shift+c"});
        xcb_window_t panel = 0;
        eventually([&] {
            panel = panel ? panel : x.panel();
            return panel && x.viewable(panel) && x.focusWithin(panel);
        });
        return panel && x.viewable(panel) && x.focusWithin(panel) ? panel : 0;
    }
};

} // namespace

TEST_F(PanelProgramTest, TheHotkeyOpensThePanelWithTheFocusOutOfTheTaskbarAndASecondPressOrAClickAwayHidesIt) {
    // "Show icon in Dock" puts the program's windows in the taskbar; the panel stays out of it.
    auto run = start(R"({"hasCompletedOnboarding": true, "showInDock": true})");
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const xcb_window_t panel = openPanel();
        ASSERT_TRUE(panel) << run->output().toStdString();
        const QList<QByteArray> states = x.states(panel);
        for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"})
            EXPECT_TRUE(states.contains(state)) << state << " in " << states.join(' ').toStdString();
        EXPECT_EQ(x.property(panel, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<quint32>{0xFFFFFFFF});
        EXPECT_EQ(x.property(x.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW), QList<quint32>{panel});

        runTool("xdotool", {"key", "super+shift+c"});
        EXPECT_TRUE(eventually([&] { return !x.viewable(panel); })) << run->output().toStdString();
        EXPECT_TRUE(eventually([&] { return x.focusWithin(target.window()); }));
    }
    // Going to another window closes the panel as well.
    const xcb_window_t panel = openPanel();
    ASSERT_TRUE(panel) << run->output().toStdString();
    ASSERT_TRUE(target.activate());
    EXPECT_TRUE(eventually([&] { return !x.viewable(panel); })) << run->output().toStdString();
    run->terminate();
    ASSERT_TRUE(run->waitForExit());
    EXPECT_EQ(run->output().count("Panel toggled"), 5);
}

TEST_F(PanelProgramTest, APasteFromThePanelLandsInTheWindowTheUserCameFrom) {
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Ctrl+V event tap installed")) << run->output().toStdString();
    const QString database = home.dataDirectory() + "/vimo.sqlite";
    // The newest clip is the one at the cursor when the panel opens; the search finds the older one.
    ASSERT_TRUE(copyAndWaitUntilStored("beta two", database));
    ASSERT_TRUE(copyAndWaitUntilStored("alpha one", database));
    ASSERT_TRUE(target.activate());
    ASSERT_TRUE(target.sync());
    target.clearSeen();

    const xcb_window_t panel = openPanel();
    ASSERT_TRUE(panel) << run->output().toStdString();
    // Typed straight into the search field, and Return at once: it acts on the list of what was typed.
    runTool("xdotool", {"type", "beta"});
    runTool("xdotool", {"key", "Return"});
    const auto pasted = target.waitForLine("paste ", 15000);
    ASSERT_TRUE(pasted) << target.seen().join('|').toStdString() << "\n" << run->output().toStdString();
    EXPECT_EQ(QByteArray::fromHex(pasted->mid(6).toLatin1()), QByteArray("beta two"));
    EXPECT_FALSE(x.viewable(panel));
    EXPECT_TRUE(x.focusWithin(target.window())) << "the focus ends where the user came from";
    EXPECT_FALSE(run->output().contains("Notice: Copied")) << run->output().toStdString();
    run->terminate();
    ASSERT_TRUE(run->waitForExit());
}

TEST_F(PanelProgramTest, WhenTheWindowToPasteIntoHasGoneTheClipIsCopiedInstead) {
    auto run = start();
    ASSERT_TRUE(run->waitForOutput("Ctrl+V event tap installed")) << run->output().toStdString();
    ASSERT_TRUE(copyAndWaitUntilStored("gamma three", home.dataDirectory() + "/vimo.sqlite"));
    ASSERT_TRUE(target.activate());
    const xcb_window_t panel = openPanel();
    ASSERT_TRUE(panel) << run->output().toStdString();
    const xcb_window_t gone = target.window();
    target.stop(); // the window the panel opened over goes away while the panel is up
    ASSERT_TRUE(eventually([&] { return !x.exists(gone); }));
    runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(run->waitForOutput("Notice: Copied")) << run->output().toStdString();
    EXPECT_TRUE(run->output().contains("The window to paste into has gone")) << run->output().toStdString();
    EXPECT_FALSE(x.viewable(panel));
    EXPECT_EQ(runTool("xclip", {"-selection", "clipboard", "-o"}), QStringLiteral("gamma three"))
        << "the clip waits on the clipboard for the user's own paste";
    run->terminate();
    ASSERT_TRUE(run->waitForExit());
}
