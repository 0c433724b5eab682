// The real program under the test's own X server, each run with an empty home of its own.
#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "EventTapFakeKeyboard.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "KeyPostTargetProcess.h"
#include "Platform/X11/XConnection.h"
#include "ProgramRunner.h"
#include "Support/DamagedDatabase.h"
#include "Support/TestEnvironment.h"
#include "Support/Trayer.h"
#include "Support/XTestConnection.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <X11/keysym.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vimo::test;

namespace {

const QString kRunning = QStringLiteral("Vimo is running");
const QString kStopped = QStringLiteral("Vimo stopped");

// Copies `text` with xclip, which stays the owner in the foreground until it is stopped, and waits for it to be in
// the history. False when it never arrived.
bool copyAndWaitUntilStored(const QString& text, const QString& databasePath) {
    QProcess owner;
    if (!copyWithXclip(owner, text))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!storedTexts(databasePath).contains(text) && waited.elapsed() < 30000)
        QThread::msleep(100); // polling for the clip, not waiting out a delay
    const bool stored = storedTexts(databasePath).contains(text);
    owner.kill();
    owner.waitForFinished(5000);
    return stored;
}

// The titles of the stored clips, oldest first.
QStringList titlesInOrder(const QString& databasePath) {
    QStringList titles;
    const QStringList both = storedTexts(databasePath, "ORDER BY id");
    for (qsizetype i = 0; i < both.size(); i += 2)
        titles << both[i];
    return titles;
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

// Polls until `done` holds or `limitMs` have passed; whether it holds.
bool pollUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs)
        QThread::msleep(50); // polling for the program, not waiting out a delay
    return done();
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

// A second start hands what it was asked to the running instance and leaves; only the first one runs.
TEST_F(ProgramTest, ASecondStartHandsItsArgumentsToTheRunningOneAndLeaves) {
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForOutput(kRunning)) << first.output().toStdString();
    const QString panel = QStringLiteral("Panel requested by a second start");
    struct Case {
        QStringList arguments;
        QString logged;
    };
    const Case cases[] = {
        {{"--open-panel"}, panel},
        {{}, panel},
        {{"--open-settings"}, "Settings requested by a second start (General)"},
        {{"--open-panel", "--open-settings", "--settings-section", "Privacy"},
         "Settings requested by a second start (Privacy)"},
        {{"--forget-everything", "--open-panel"}, panel},
    };
    for (const Case& c : cases) {
        const QString asked = c.arguments.join(' ');
        const int panelsBefore = first.output().count(panel);
        const int before = first.output().count(c.logged);
        QElapsedTimer took;
        took.start();
        ProgramRun second(home, c.arguments);
        ASSERT_TRUE(second.waitForExit()) << asked.toStdString();
        EXPECT_EQ(second.process().exitCode(), 0) << asked.toStdString() << second.output().toStdString();
        EXPECT_LT(took.elapsed(), 30000) << asked.toStdString();
        EXPECT_FALSE(second.output().contains(kRunning)) << second.output().toStdString();
        EXPECT_TRUE(first.waitForOccurrences(c.logged, before + 1)) << asked.toStdString();
        if (c.logged != panel) {
            EXPECT_EQ(first.output().count(panel), panelsBefore) << "the settings window only";
        }
    }
    EXPECT_EQ(first.output().count(kRunning), 1);
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // The lock and the socket go with the first instance: the next start is a normal one.
    const QString socket = home.root + "/runtime/app.vimo.Vimo.socket";
    EXPECT_TRUE(QFileInfo::exists(socket));
    first.terminate();
    ASSERT_TRUE(first.waitForExit());
    EXPECT_FALSE(QFileInfo::exists(socket));
    ProgramRun third(home);
    EXPECT_TRUE(third.waitForOutput(kRunning)) << third.output().toStdString();
    third.terminate();
    EXPECT_TRUE(third.waitForExit());
}

TEST_F(ProgramTest, TheSocketOfAKilledInstanceDoesNotStopTheNextStart) {
    const QString socket = home.root + "/runtime/app.vimo.Vimo.socket";
    {
        ProgramRun killed(home);
        ASSERT_TRUE(killed.waitForOutput(kRunning)) << killed.output().toStdString();
        ::kill(pid_t(killed.process().processId()), SIGKILL);
        ASSERT_TRUE(killed.waitForExit());
    }
    ASSERT_TRUE(QFileInfo::exists(socket)) << "a killed instance leaves its socket behind";
    ProgramRun next(home);
    ASSERT_TRUE(next.waitForOutput(kRunning)) << next.output().toStdString();
    ProgramRun second(home, {"--open-panel"});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(next.waitForOutput("Panel requested by a second start")) << next.output().toStdString();
}

// Never two instances on one history: a second start whose instance cannot answer says so and leaves.
TEST_F(ProgramTest, ASecondStartToAnInstanceThatDoesNotAnswerSaysSoAndLeaves) {
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForOutput(kRunning)) << first.output().toStdString();
    const pid_t pid = pid_t(first.process().processId());
    ::kill(pid, SIGSTOP);
    ProgramRun second(home, {"--open-settings"});
    const bool ended = second.waitForExit();
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(second.process().exitCode(), 3);
    EXPECT_TRUE(second.output().contains(
        QStringLiteral("Vimo is already running for this user (process %1) but did not answer").arg(pid)))
        << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(kRunning));
    // Running again, it does not act on what that start, gone by now, had asked, and answers the next one.
    ProgramRun third(home, {"--open-panel"});
    ASSERT_TRUE(third.waitForExit());
    EXPECT_EQ(third.process().exitCode(), 0) << third.output().toStdString();
    EXPECT_TRUE(first.waitForOutput("Panel requested by a second start")) << first.output().toStdString();
    EXPECT_FALSE(first.output().contains("Settings requested by a second start")) << first.output().toStdString();
}

// Clients that connect and send nothing, one after another, never hold up the program: a copy made meanwhile is
// captured, a second start meanwhile is answered, and each silent one is closed in its time.
TEST_F(ProgramTest, ClientsThatSendNothingDoNotHoldUpTheProgram) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    const QByteArray socket = QFile::encodeName(home.root + "/runtime/app.vimo.Vimo.socket");
    std::atomic<bool> stop{false};
    std::atomic<int> connected{0}, closedByTheProgram{0};
    std::thread silent([&] {
        while (!stop) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                ++connected;
                pollfd p{fd, POLLIN, 0};
                while (!stop && ::poll(&p, 1, 50) == 0) {
                }
                char byte;
                if (!stop && ::recv(fd, &byte, 1, 0) == 0)
                    ++closedByTheProgram;
            }
            ::close(fd);
        }
    });
    const bool stored =
        copyAndWaitUntilStored("copied while a client says nothing", home.dataDirectory() + "/vimo.sqlite");
    ProgramRun second(home, {"--open-panel"});
    const bool secondEnded = second.waitForExit();
    QElapsedTimer waited;
    waited.start();
    while (closedByTheProgram == 0 && waited.elapsed() < 30000)
        QThread::msleep(50); // polling for the cut-off, not waiting out a delay
    stop = true;
    silent.join();
    EXPECT_TRUE(stored);
    ASSERT_TRUE(secondEnded);
    EXPECT_EQ(second.process().exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(run.waitForOutput("Panel requested by a second start")) << run.output().toStdString();
    EXPECT_GE(connected.load(), 1);
    EXPECT_GE(closedByTheProgram.load(), 1);
    EXPECT_TRUE(run.output().contains("A second start sent no complete message in time")) << run.output().toStdString();
    EXPECT_EQ(run.process().state(), QProcess::Running);
}

TEST_F(ProgramTest, SecondInstanceOnTheSameHistoryExitsEvenWithAnotherRuntimeFolder) {
    ProgramRun first(home);
    ASSERT_TRUE(first.waitForOutput(kRunning)) << first.output().toStdString();

    // Another runtime folder and temporary folder, the same data folder: the same history.
    const QString otherRuntime = dir.file("other-runtime");
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    QFile::setPermissions(otherRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = home.environment();
    env.insert("XDG_RUNTIME_DIR", otherRuntime);
    env.insert("TMPDIR", otherRuntime);
    ProgramRun second(env);
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitCode(), 3) << second.output().toStdString();
    EXPECT_TRUE(second.output().contains("Vimo is already running for this user")) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains(kRunning));
    EXPECT_EQ(first.process().state(), QProcess::Running);
    first.terminate();
    EXPECT_TRUE(first.waitForExit());
}

TEST_F(ProgramTest, TwentyCopiesInQuickSuccessionAreAllKeptInOrder) {
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    // Each xclip takes the clipboard, goes to the background and ends once the next one has taken it: a copy at least
    // every 20 ms, far faster than any poll, and still readable on a test machine short of CPUs, where xclip alone
    // may replace a copy within a millisecond or two.
    QStringList expected;
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("copy %1 of a quick script").arg(i, 2, 10, QLatin1Char('0'));
    QProcess script;
    script.start("sh", {"-c", "for i in $(seq -w 1 20); do printf 'copy %s of a quick script' \"$i\" | "
                              "xclip -selection clipboard; sleep 0.02; done"});
    ASSERT_TRUE(script.waitForFinished(30000));
    const QString database = home.dataDirectory() + "/vimo.sqlite";
    QElapsedTimer waited;
    waited.start();
    while (titlesInOrder(database).size() < 20 && waited.elapsed() < 30000)
        run.waitForOutput(QStringLiteral("\n\n"), 100); // polling for the rows (reading the log meanwhile)
    EXPECT_EQ(titlesInOrder(database), expected) << run.output().toStdString();
    run.terminate();
    EXPECT_TRUE(run.waitForExit());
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
    // A first launch brings up the first-run window; the user then turns to Slack.
    const QString firstRun = waitForShownWindow("Welcome to Vimo");
    ASSERT_FALSE(firstRun.isEmpty()) << run.output().toStdString();
    ASSERT_TRUE(eventually([&] { return activeWindow() == firstRun; }));

    KeyPostTargetProcess target;
    ASSERT_TRUE(target.start("Slack"));
    ASSERT_TRUE(target.activate());

    const QByteArray secret = "key ghp_" + QByteArray("aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY3z4A") + " end";
    QProcess owner;
    ASSERT_TRUE(copyWithXclip(owner, QString::fromUtf8(secret)));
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

// The windows the window manager frames and lists as its clients.
QList<xcb_window_t> managedWindows(XTestConnection& x) {
    QList<xcb_window_t> windows;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, x.root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr);
    if (r && r->format == 32) {
        const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        windows = QList<xcb_window_t>(w, w + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return windows;
}

// The program's icon, once a tray holds it: a window of the program's inside another client's window. A window the
// window manager frames (the first-run window) lies inside another window as well, but is one of its clients.
// None when it never docked.
xcb_window_t trayIcon(XTestConnection& x, uint32_t pid) {
    xcb_window_t icon = XCB_WINDOW_NONE;
    pollUntil([&] {
        const QList<xcb_window_t> framed = managedWindows(x);
        for (xcb_window_t w : x.windowsOf(pid))
            if (x.parent(w) != x.root && !framed.contains(w))
                icon = w;
        return icon != XCB_WINDOW_NONE;
    });
    return icon;
}

// A right click on the icon until the menu shows: an override-redirect window of the program's on the root.
bool openTrayMenu(XTestConnection& x, uint32_t pid, xcb_window_t icon) {
    const auto menuShown = [&] {
        for (xcb_window_t w : x.windowsOf(pid))
            if (x.parent(w) == x.root && w != icon)
                return true;
        return false;
    };
    // Just after docking a click can go astray while the tray settles the icon.
    for (int attempt = 0; attempt < 5; ++attempt) {
        x.click(x.geometry(icon).center(), 3);
        if (pollUntil(menuShown, 3000))
            return true;
    }
    return false;
}

} // namespace

TEST_F(ProgramTest, TrayIconAppearsInALateTrayAndItsMenuPausesResumesAndQuits) {
    // A user past the first run: the first-run window is not part of what this test drives.
    ASSERT_TRUE(QDir().mkpath(home.root + "/config/app.vimo.Vimo"));
    QFile settings(home.root + "/config/app.vimo.Vimo/vimo.settings.v1");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"hasCompletedOnboarding":true})");
    settings.close();
    XTestConnection x;
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    const auto pid = uint32_t(run.process().processId());
    // The tray comes after the program; the icon follows within the 2 s refresh.
    Trayer trayer;
    ASSERT_TRUE(pollUntil([&] { return x.trayOwner() != XCB_WINDOW_NONE; }));
    const xcb_window_t icon = trayIcon(x, pid);
    ASSERT_NE(icon, XCB_WINDOW_NONE) << run.output().toStdString();

    // A right click opens the menu; the keys choose in it.
    const auto openMenu = [&] { return openTrayMenu(x, pid, icon); };
    ASSERT_TRUE(openMenu()) << run.output().toStdString();
    x.tap(XK_Down); // Open Vimo
    x.tap(XK_Down); // Pause Capture
    x.tap(XK_Return);
    ASSERT_TRUE(run.waitForOutput("Capture paused by the user")) << run.output().toStdString();

    const QString database = home.dataDirectory() + "/vimo.sqlite";
    QProcess whilePaused, afterwards;
    ASSERT_TRUE(copyWithXclip(whilePaused, "copied while capture was paused"));
    ASSERT_TRUE(openMenu());
    x.tap(XK_Down);
    x.tap(XK_Down); // now Resume Capture
    x.tap(XK_Return);
    ASSERT_TRUE(run.waitForOutput("Capture resumed by the user")) << run.output().toStdString();
    ASSERT_TRUE(copyWithXclip(afterwards, "copied after capture resumed"));
    EXPECT_TRUE(pollUntil([&] { return storedTexts(database).contains("copied after capture resumed"); }))
        << run.output().toStdString();
    EXPECT_FALSE(storedTexts(database).contains("copied while capture was paused"));

    ASSERT_TRUE(openMenu());
    x.tap(XK_Up); // from the top, round to the last entry: Quit Vimo
    x.tap(XK_Return);
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(run.output().contains(kStopped)) << run.output().toStdString();
    for (QProcess* owner : {&whilePaused, &afterwards}) {
        owner->kill();
        owner->waitForFinished(5000);
    }
}

TEST_F(ProgramTest, TheTrayMenuWorksWhileTheFirstRunWindowIsUp) {
    XTestConnection x;
    ProgramRun run(home);
    ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
    const QString firstRun = waitForShownWindow("Welcome to Vimo");
    ASSERT_FALSE(firstRun.isEmpty()) << run.output().toStdString();
    ASSERT_TRUE(eventually([&] { return activeWindow() == firstRun; }));
    const auto pid = uint32_t(run.process().processId());
    Trayer trayer;
    const xcb_window_t icon = trayIcon(x, pid);
    ASSERT_NE(icon, XCB_WINDOW_NONE) << run.output().toStdString();
    EXPECT_NE(QString::number(icon), firstRun);

    ASSERT_TRUE(openTrayMenu(x, pid, icon)) << run.output().toStdString();
    x.tap(XK_Down); // Open Vimo
    x.tap(XK_Down); // Pause Capture
    x.tap(XK_Return);
    ASSERT_TRUE(run.waitForOutput("Capture paused by the user")) << run.output().toStdString();
    EXPECT_TRUE(x.viewable(firstRun.toUInt())) << "the first-run window stays";

    ASSERT_TRUE(openTrayMenu(x, pid, icon));
    x.tap(XK_Up); // Quit Vimo
    x.tap(XK_Return);
    ASSERT_TRUE(run.waitForExit()) << run.output().toStdString();
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(run.output().contains(kStopped)) << run.output().toStdString();
}

namespace {

// The program's settings: a completed first run, so that the launch looks at its arguments.
void completeFirstRun(const ProgramHome& home) {
    QDir().mkpath(home.root + "/config/app.vimo.Vimo");
    QFile settings(home.root + "/config/app.vimo.Vimo/vimo.settings.v1");
    settings.open(QIODevice::WriteOnly);
    settings.write(R"({"hasCompletedOnboarding":true})");
}

// The settings window's X window, once it is mapped; empty when it never showed.
QString settingsWindow(bool visibleOnly = true) {
    QStringList args{"30", "xdotool", "search", "--sync"};
    if (visibleOnly)
        args << "--onlyvisible";
    args << "--name"
         << "^Vimo Settings$";
    return runTool("timeout", args).trimmed().split('\n').value(0);
}

// Where a control sits in the settings window, in the window's own coordinates. The same window built here, with
// the same fonts and style on the same server, lays out exactly as the program's does.
QPoint placeInSettingsWindow(const std::function<QWidget*(vimo::SettingsWindow&)>& control) {
    static const bool fonts = (vimo::Belor::registerFonts(), true);
    (void)fonts;
    auto defaults = std::make_shared<FakeUserDefaults>();
    vimo::SettingsStore store(defaults);
    FakeLoginItem login;
    auto hotkeys = std::make_shared<FakeHotkeyStore>();
    vimo::StubUpdaterService updater;
    vimo::SettingsDependencies deps;
    deps.settings = &store;
    deps.loginItem = &login;
    deps.updater = &updater;
    deps.makeHotkeyStore = [hotkeys] { return hotkeys; };
    vimo::SettingsWindow window(deps, vimo::SettingsSection::general);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QPoint(-1, -1);
    QWidget* target = control(window);
    return target ? target->mapTo(&window, target->rect().center()) : QPoint(-1, -1);
}

void clickInWindow(const QString& window, QPoint at) {
    runTool("xdotool", {"windowactivate", "--sync", window});
    runTool("xdotool",
            {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Polls until `done` holds, for what another process does; false when it never did.
// The program started with a completed first run and "--open-settings".
class SettingsProgramTest : public ProgramTest {
protected:
    // The settings window's X id; empty when it never showed.
    QString start() {
        completeFirstRun(home);
        run = std::make_unique<ProgramRun>(home, QStringList{"--open-settings"});
        if (!run->waitForOutput(kRunning))
            return {};
        return settingsWindow();
    }
    void TearDown() override {
        if (!run)
            return;
        run->terminate();
        EXPECT_TRUE(run->waitForExit());
        EXPECT_EQ(run->process().exitCode(), 0);
    }
    std::string output() { return run->output().toStdString(); }

    std::unique_ptr<ProgramRun> run;
};

} // namespace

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
struct Display : XTestConnection {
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
    bool focusWithin(xcb_window_t w) { return vimo::x11::focusWithin(c, w); }
    // The panel's window, once the program has made it.
    xcb_window_t panel() {
        const QString found = runTool("xdotool", {"search", "--name", "^Vimo clips$"}).trimmed();
        return found.isEmpty() ? 0 : found.split('\n').first().toUInt();
    }
};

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

TEST_F(SettingsProgramTest, TheSettingsArgumentOpensAFixedCentredWindowThatClosingOnlyHides) {
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << output();
    // The title is the window's own, with nothing appended.
    for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
        const QString title = runTool("xprop", {"-id", window, property}).trimmed();
        EXPECT_TRUE(title.endsWith(" = \"Vimo Settings\"")) << title.toStdString();
    }
    const QString geometry = runTool("xdotool", {"getwindowgeometry", "--shell", window});
    EXPECT_TRUE(geometry.contains("WIDTH=700\n")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("HEIGHT=550\n")) << geometry.toStdString();
    // Centred on the 1920 by 1080 screen, up to what the title bar takes.
    const auto value = [&](const char* key) {
        for (const QString& line : geometry.split('\n'))
            if (line.startsWith(QString::fromLatin1(key) + "="))
                return line.mid(int(qstrlen(key)) + 1).toInt();
        return -1;
    };
    EXPECT_NEAR(value("X"), (1920 - 700) / 2, 12);
    EXPECT_NEAR(value("Y"), (1080 - 550) / 2, 50);
    // Not resizable: the smallest and largest sizes are the size, and the window manager offers no resizing.
    const QString hints = runTool("xprop", {"-id", window, "WM_NORMAL_HINTS", "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_TRUE(hints.contains("minimum size: 700 by 550")) << hints.toStdString();
    EXPECT_TRUE(hints.contains("maximum size: 700 by 550")) << hints.toStdString();
    EXPECT_FALSE(hints.contains("_NET_WM_ACTION_RESIZE")) << hints.toStdString();
    EXPECT_FALSE(hints.contains("_NET_WM_ACTION_MAXIMIZE")) << hints.toStdString();

    // The window manager's close: the window goes from the screen, the program stays.
    runTool("xdotool", {"windowactivate", "--sync", window, "key", "alt+F4"});
    EXPECT_TRUE(pollUntil([&] { return !runTool("xwininfo", {"-id", window}).contains("IsViewable"); }));
    EXPECT_EQ(run->process().state(), QProcess::Running);
    EXPECT_FALSE(run->output().contains(kStopped));
}

TEST_F(SettingsProgramTest, TheGeneralRecorderChangesTheRealHotkey) {
    constexpr uint16_t shiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4,
                       controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    const QPoint recorder = placeInSettingsWindow([](vimo::SettingsWindow& w) -> QWidget* {
        auto* r = w.findChild<vimo::BelorShortcutRecorder*>("settings.general.shortcut");
        return r ? r->captureView() : nullptr;
    });
    ASSERT_GE(recorder.x(), 0);
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << output();

    clickInWindow(window, recorder);
    // Recording: the old hotkey is let go, so the keys reach the recorder.
    ASSERT_TRUE(pollUntil([&] { return freeForAnotherProgram(XKB_KEY_c, shiftSuper); })) << output();
    runTool("xdotool", {"key", "ctrl+alt+k"});
    ASSERT_TRUE(run->waitForOutput("Shortcut \"togglePanel\" is \u2303\u2325K")) << output();
    EXPECT_TRUE(freeForAnotherProgram(XKB_KEY_c, shiftSuper)) << "the old combination is not held";
    EXPECT_FALSE(freeForAnotherProgram(XKB_KEY_k, controlAlt));
    EXPECT_FALSE(run->output().contains("Panel toggled")) << "recording opened nothing";

    runTool("xdotool", {"key", "ctrl+alt+k"});
    EXPECT_TRUE(run->waitForOutput("Panel toggled")) << output();
    QFile stored(home.root + "/config/app.vimo.Vimo/GlobalShortcut.togglePanel");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray(R"({"keyCode":40,"modifiers":12})"));
}

TEST_F(SettingsProgramTest, LaunchAtLoginWritesAndRemovesTheAutostartEntryOfThisProgram) {
    const QPoint launch = placeInSettingsWindow(
        [](vimo::SettingsWindow& w) { return w.findChild<QWidget*>("settings.general.launchAtLogin.switch"); });
    ASSERT_GE(launch.x(), 0);
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << output();
    const QString entry = home.root + "/config/autostart/app.vimo.Vimo.desktop";
    ASSERT_FALSE(QFile::exists(entry));

    clickInWindow(window, launch);
    ASSERT_TRUE(pollUntil([&] { return QFile::exists(entry); })) << output();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("\nExec=" + QString::fromUtf8(VIMO_BINARY) + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nName=Vimo\n")) << text.toStdString();
    EXPECT_EQ(file.permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    file.close();

    clickInWindow(window, launch);
    EXPECT_TRUE(pollUntil([&] { return !QFile::exists(entry); }));
}

TEST_F(SettingsProgramTest, ShowIconInDockPutsTheProgramsWindowsInTheTaskbar) {
    const QPoint dock = placeInSettingsWindow(
        [](vimo::SettingsWindow& w) { return w.findChild<QWidget*>("settings.general.showInDock.switch"); });
    ASSERT_GE(dock.x(), 0);
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << output();
    const auto skipsTaskbar = [&] {
        return runTool("xprop", {"-id", window, "_NET_WM_STATE"}).contains("_NET_WM_STATE_SKIP_TASKBAR");
    };
    EXPECT_TRUE(pollUntil(skipsTaskbar)) << "off by default: no taskbar entry";
    clickInWindow(window, dock);
    EXPECT_TRUE(pollUntil([&] { return !skipsTaskbar(); })) << output();
    clickInWindow(window, dock);
    EXPECT_TRUE(pollUntil(skipsTaskbar)) << output();
    // Each choice was saved as it was made.
    QFile settings(home.root + "/config/app.vimo.Vimo/vimo.settings.v1");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("\"showInDock\":false"));
}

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
