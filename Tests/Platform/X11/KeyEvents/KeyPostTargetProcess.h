#pragma once

#include <QProcess>
#include <QStringList>
#include <optional>

namespace vimo::test {

// Runs KeyPostTarget (another process with its own window) and reads what it reports.
class KeyPostTargetProcess {
public:
    ~KeyPostTargetProcess();

    // Starts it and waits until its window is up. `wmClass` names the program for WM_CLASS.
    bool start(const QString& wmClass = {});
    quint32 window() const { return window_; }
    // Brings the window to the front and gives it the focus (xdotool, through the window manager).
    bool activate();
    // Ends the process; its window goes with its connection.
    void stop();

    // Waits (up to a safety limit) for the next line beginning with `prefix` and returns it; lines before it are
    // kept in seen().
    std::optional<QString> waitForLine(const QString& prefix, int timeoutMs = 5000);
    const QStringList& seen() const { return seen_; }
    void clearSeen() { seen_.clear(); }

    // Sends a plain key through xdotool and waits for it to arrive: every event sent before it has arrived too.
    bool sync();

private:
    QProcess process_;
    QByteArray buffer_;
    QStringList seen_;
    quint32 window_ = 0;
};

// Runs a command to its end; true when it exited with 0.
bool runKeyTool(const QString& program, const QStringList& arguments);

} // namespace vimo::test
