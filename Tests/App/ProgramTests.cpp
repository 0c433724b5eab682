// The real program under the test's own X server, each run with an empty home of its own.
#include "EventTapFakeKeyboard.h"
#include "KeyPostTargetProcess.h"
#include "ProgramRunner.h"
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
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <tuple>

using namespace vimo::test;

namespace {

const QString kRunning = QStringLiteral("Vimo is running");
const QString kStopped = QStringLiteral("Vimo stopped");

// The texts and search texts of every stored clip, read the way any other program would: read-only.
QStringList storedTexts(const QString& databasePath, const char* order = "") {
    QStringList texts;
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(databasePath) + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = QByteArray("SELECT title, coalesce(search_text, '') FROM item ") + order;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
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
    QDir().mkpath(home.dataDirectory());
    {
        QFile damaged(home.dataDirectory() + "/vimo.sqlite");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, '\x5a'));
    }
    {
        ProgramRun run(home);
        ASSERT_TRUE(dismissAlert("History Was Reset")) << run.output().toStdString();
        // Closing the alert, the one window there is, leaves the program running.
        ASSERT_TRUE(run.waitForOutput(kRunning)) << run.output().toStdString();
        EXPECT_EQ(run.process().state(), QProcess::Running);
        EXPECT_EQ(run.output().count("Launch alert"), 1);
        const QStringList kept = QDir(home.dataDirectory()).entryList({"vimo.corrupt-*.sqlite"}, QDir::Files);
        EXPECT_EQ(kept.size(), 1);
        run.terminate();
        ASSERT_TRUE(run.waitForExit());
    }
    ProgramRun again(home);
    ASSERT_TRUE(again.waitForOutput(kRunning)) << again.output().toStdString();
    EXPECT_FALSE(again.output().contains("Launch alert")) << again.output().toStdString();
    again.terminate();
    EXPECT_TRUE(again.waitForExit());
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
    for (const QString& clip : clips) {
        // xclip stays the owner in the foreground until it is stopped.
        QProcess owner;
        owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
        ASSERT_TRUE(owner.waitForStarted());
        owner.write(clip.toUtf8());
        owner.waitForBytesWritten(5000);
        owner.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (!storedTexts(database).contains(clip) && waited.elapsed() < 30000)
            QThread::msleep(100); // polling for the clip, not waiting out a delay
        EXPECT_TRUE(storedTexts(database).contains(clip)) << clip.toStdString() << "\n" << run.output().toStdString();
        owner.kill();
        owner.waitForFinished(5000);
    }
    run.terminate();
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.process().exitCode(), 0);
    // Both clips outlive the program.
    const QStringList stored = storedTexts(database);
    for (const QString& clip : clips)
        EXPECT_TRUE(stored.contains(clip)) << clip.toStdString();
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
