#pragma once

#include "Core/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

namespace vimo {

// How a second start reaches the running instance: a Unix socket (0600) in the private runtime folder. The
// running instance serves it on the GUI thread's event loop without ever blocking: every connection is
// non-blocking, must come from this user (checked by the peer's uid), may send one LaunchMessage of at most
// LaunchMessage::kMaxBytes and is cut off when it has not finished within the read timeout. A complete message
// is answered "ok" and its known arguments reported, unless the peer is gone by then; anything else is closed
// unanswered or answered "refused".
// The second start's side is send().
class InstanceForwarding final : public QObject {
    Q_OBJECT
public:
    static constexpr double kReadTimeout = 1.0;   // seconds a connection may take to send its message
    static constexpr int kMaxConnections = 8;     // open at once; more are closed at once
    static constexpr int kAnswerTimeoutMs = 3000; // how long a second start waits for the answer

    struct Options {
        QString path;           // empty: socketPath()
        Clock* clock = nullptr; // the system clock when absent
        double readTimeout = kReadTimeout;
        // The uid of the process at the other end of an accepted connection; the kernel's (SO_PEERCRED) when
        // absent. Absent result: unknown, refused.
        std::function<std::optional<uid_t>(int fd)> peerUid;
    };

    InstanceForwarding();
    explicit InstanceForwarding(Options options, QObject* parent = nullptr);
    // Closes every connection and removes the socket file it made.
    ~InstanceForwarding() override;
    InstanceForwarding(const InstanceForwarding&) = delete;
    InstanceForwarding& operator=(const InstanceForwarding&) = delete;

    // Makes the socket and starts serving it. Call only while holding the single-instance lock: whatever is at
    // the path then is a leftover of an instance that is gone, and is replaced. False, with error(), on failure.
    bool listen();
    bool isListening() const { return listenFd_ >= 0; }
    const QString& path() const { return path_; }
    const QString& error() const { return error_; }
    int openConnections() const { return int(connections_.size()); }

    // The socket's place in the private runtime folder; empty when there is no such folder.
    static QString socketPath();
    // The uid of the process at the other end of a connected Unix socket.
    static std::optional<uid_t> socketPeerUid(int fd);

    enum class Delivery { delivered, refused, noAnswer };
    // The second start's side: sends `message` to the instance serving `path` and waits at most `timeoutMs` for
    // its answer, connecting again meanwhile while nothing listens yet. `detail` says why it was not delivered.
    static Delivery send(const QString& path, const QByteArray& message, int timeoutMs, QString* detail = nullptr);

signals:
    // The known arguments of one complete message from a second start.
    void argumentsReceived(const QStringList& arguments);

private:
    struct Connection;
    void acceptPending();
    void readFrom(quint64 id);
    // Closes the connection after `answer`; false when the peer did not take it.
    bool finish(quint64 id, const QByteArray& answer);

    Options options_;
    Clock& clock_;
    QString path_;
    QString error_;
    int listenFd_ = -1;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
    std::map<quint64, std::unique_ptr<Connection>> connections_;
    quint64 nextId_ = 0;
};

} // namespace vimo
