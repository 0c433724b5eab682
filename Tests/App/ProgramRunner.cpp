/*
 * Starts the built program as a child process in its own set of directories and observes it from
 * outside, through its output, its database file and X tools. A ProgramHome creates the
 * directories and describes them as an environment; a ProgramRun starts the binary with that
 * environment and gathers what it writes. The free functions drive the desktop around it and poll
 * for results. Waits are bounded and report a timeout through their return value, leaving the
 * assertion to the test.
 */
#include "ProgramRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sqlite3.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace vimo::test {

// Access is limited to the owner because a runtime directory is expected to be private to its
// user.
ProgramHome::ProgramHome(const QString& r) : root(r) {
    for (const char* d : {"home", "config", "data", "cache", "state", "runtime"}) {
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(d));
        QFile::setPermissions(root + QLatin1Char('/') + QLatin1String(d),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString ProgramHome::dataDirectory() const {
    return root + QStringLiteral("/data/app.vimo.Vimo");
}

QProcessEnvironment ProgramHome::environment() const {
    // Starting from the test's own environment keeps DISPLAY, so the program joins the same X
    // server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_STATE_HOME", root + "/state");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("TMPDIR", root + "/runtime");
    // Switches on the program's log categories, whose lines the tests can wait for.
    env.insert("QT_LOGGING_RULES", "app.vimo.Vimo.*=true");
    // The program chooses its platform plugin itself instead of inheriting the one set for the
    // test.
    env.remove("QT_QPA_PLATFORM");
    return env;
}

ProgramRun::ProgramRun(const ProgramHome& home, const QStringList& arguments)
    : ProgramRun(home.environment(), arguments) {}

ProgramRun::ProgramRun(const QProcessEnvironment& environment, const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStringLiteral(VIMO_BINARY), arguments);
    // The result is not returned: a program that failed to start is simply not running, which ends
    // the waits below at once.
    process_->waitForStarted(10000);
}

ProgramRun::~ProgramRun() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

QString ProgramRun::output() {
    // Reading empties the process's buffer, so the text is added to what came before and searches
    // cover the whole run.
    output_ += QString::fromUtf8(process_->readAll());
    return output_;
}

bool ProgramRun::waitForOutput(const QString& text, int timeoutMs) {
    return waitForOccurrences(text, 1, timeoutMs);
}

// Counts from the start of the run, so waiting for a second occurrence takes a count of 2, not 1.
bool ProgramRun::waitForOccurrences(const QString& text, int count, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (output().count(text) < count) {
        // Reads once more, as the text may have arrived just before the exit or the timeout.
        if (process_->state() == QProcess::NotRunning || waited.elapsed() > timeoutMs)
            return output().count(text) >= count;
        process_->waitForReadyRead(100);
        QCoreApplication::processEvents();
    }
    return true;
}

bool ProgramRun::waitForExit(int timeoutMs) {
    const bool done = process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
    output();
    return done;
}

void ProgramRun::terminate() {
    // Without a running process the id is 0, and kill() with 0 would signal the test's own process
    // group.
    if (process_->state() != QProcess::NotRunning)
        ::kill(pid_t(process_->processId()), SIGTERM);
}

// Each row adds two entries, title then search text. `order` is appended to the SQL as it stands.
// A database that does not exist yet gives an empty list, so callers can poll.
QStringList storedTexts(const QString& databasePath, const char* order) {
    QStringList texts;
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(databasePath) + "?mode=ro";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        // The program may be writing at the same time; a locked database is retried for up to two
        // seconds.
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
    // SQLite can hand out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return texts;
}

bool copyWithXclip(QProcess& owner, const QString& text) {
    // With -quiet xclip stays in the foreground, so `owner` is the process that holds the
    // clipboard and stopping it gives the clipboard up.
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    if (!owner.waitForStarted())
        return false;
    owner.write(text.toUtf8());
    owner.waitForBytesWritten(5000);
    owner.closeWriteChannel();
    return true;
}

QString runTool(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    // Null means no input, while an empty but non-null array is still written.
    if (!input.isNull()) {
        p.write(input);
        p.waitForBytesWritten(5000);
    }
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The condition is tried at least once, even with a limit of 0. Sleeping handles no Qt events, so
// it should depend on other processes, not on this one's event loop.
bool eventually(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString waitForShownWindow(const QString& title) {
    return runTool("timeout", {"30", "xdotool", "search", "--sync", "--onlyvisible", "--name", title})
        .split('\n', Qt::SkipEmptyParts)
        .value(0);
}

QString activeWindow() {
    return runTool("xdotool", {"getactivewindow"}).trimmed();
}

// Tries to grab the key as a separate client: the server refuses when another client holds the
// same combination. Disconnecting releases the grab again.
bool freeForAnotherProgram(quint32 keysym, quint16 modifiers) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_generic_error_t* e = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Keycode 0 stands for any key in a grab, so a keysym without a key is reported as not free.
    const bool free = code && !e;
    std::free(e);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return free;
}

} // namespace vimo::test
