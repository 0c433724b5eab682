#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>

namespace vimo::test {

// A private home (HOME and the XDG folders) for one or more runs of the real program.
struct ProgramHome {
    explicit ProgramHome(const QString& root);
    QString root;
    QString dataDirectory() const; // where the history lives
    QProcessEnvironment environment() const;
};

// One run of the `vimo` binary with its output collected.
class ProgramRun {
public:
    explicit ProgramRun(const ProgramHome& home, const QStringList& arguments = {});
    explicit ProgramRun(const QProcessEnvironment& environment, const QStringList& arguments = {});
    ~ProgramRun();

    bool waitForOutput(const QString& text, int timeoutMs = 30000);
    // Until `text` has been written `count` times in all.
    bool waitForOccurrences(const QString& text, int count, int timeoutMs = 30000);
    bool waitForExit(int timeoutMs = 30000);
    void terminate(); // SIGTERM
    QString output();
    QProcess& process() { return *process_; }

private:
    std::unique_ptr<QProcess> process_;
    QString output_;
};

// The title and the search text of every stored clip, two entries a clip, read the way any other program would:
// read-only. `order` is appended to the query (an ORDER BY clause).
QStringList storedTexts(const QString& databasePath, const char* order = "");

// Makes xclip the clipboard's owner with `text`; it stays the owner, in the foreground, until it is stopped. False
// when it did not start.
bool copyWithXclip(QProcess& owner, const QString& text);

// Runs a helper tool to its end; its standard output.
QString runTool(const QString& program, const QStringList& args, const QByteArray& input = {});

// Polls until `done` holds; false when it did not within the limit. A wait for a condition, not for a time.
bool eventually(const std::function<bool()>& done, int limitMs = 15000);

// The first mapped window with this title, once there is one; empty when none came within 30 s.
QString waitForShownWindow(const QString& title);
// The window the window manager has made active.
QString activeWindow();

// Whether another program could grab a key combination (a keysym and X modifier bits) on the root window now; the
// grab is let go again at once.
bool freeForAnotherProgram(quint32 keysym, quint16 modifiers);

} // namespace vimo::test
