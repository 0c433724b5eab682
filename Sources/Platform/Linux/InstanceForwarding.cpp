/*
 * Lets a later process hand its launch arguments to the one already running, over a Unix stream
 * socket kept within one user. On the serving side, listen() binds the path, acceptPending()
 * filters peers and keeps a table entry for those it admits, readFrom() gathers bytes until
 * LaunchMessage::decode() settles them, and finish() answers and drops the entry. Timers and
 * notifiers refer to entries by number, so a late event finds nothing instead of a dead object.
 * The sending side is the static send(), which blocks its caller and runs connect, peer check,
 * write and read under one deadline.
 */
#include "Platform/Linux/InstanceForwarding.h"

#include "Core/Identifier.h"
#include "Core/Logging.h"
#include "Core/XdgPaths.h"
#include "Platform/Linux/LaunchMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vimo {

namespace {

const QByteArray kAnswerOk = QByteArrayLiteral("ok\n");
const QByteArray kAnswerRefused = QByteArrayLiteral("refused\n");

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The socket address for `path`; none when the path does not fit.
std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `>=` keeps a byte for the terminating zero, which the zeroed struct supplies: where
    // `sun_path` has 108 bytes, a path of 107 fits and one of 108 is turned away rather than cut
    // short. The bytes of the encoded name count, not its characters.
    if (native.isEmpty() || size_t(native.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return address;
}

// Closes the descriptor on whichever path send() returns by. Copying is deleted because two owners
// would close the same number twice, and the second close could hit a descriptor opened since.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Waits until `fd` is ready for `events` (or broken); false when the deadline passed first.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        // The remaining time is taken afresh in each round, so signals that interrupt poll() do
        // not stretch the wait.
        const int n = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the next read or write reports the error
    }
}

} // namespace

// One accepted peer; owns `fd` and what watches it. Destruction stops the timer and the notifier
// before closing, since the kernel may give the number to the next descriptor opened, and a live
// notifier would then watch that one.
struct InstanceForwarding::Connection {
    explicit Connection(int descriptor) : fd(descriptor) {}
    ~Connection() {
        deadline.cancel();
        notifier.reset();
        ::close(fd);
    }
    int fd;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray received;
    TimerHandle deadline;
};

InstanceForwarding::InstanceForwarding() : InstanceForwarding(Options{}) {}

// `options` has been moved from by the time `clock_` is set, so the clock is read from `options_`,
// which must stay declared before it. A clock passed in is held by reference and has to outlive
// this object.
InstanceForwarding::InstanceForwarding(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : static_cast<Clock&>(SystemClock::shared())) {}

InstanceForwarding::~InstanceForwarding() {
    connections_.clear();
    listenNotifier_.reset();
    if (listenFd_ < 0)
        return;
    ::close(listenFd_);
    // Only our own socket goes; a file someone put in its place stays.
    const QByteArray native = QFile::encodeName(path_);
    // Device and inode together identify the file listen() made; the path alone would not show
    // whether another instance has replaced it since.
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && st.st_dev == socketDevice_ && st.st_ino == socketInode_)
        ::unlink(native.constData());
}

QString InstanceForwarding::socketPath() {
    const QString folder = xdg::privateRuntimeDir();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(bundleIdentifier() + QStringLiteral(".socket"));
}

std::optional<uid_t> InstanceForwarding::socketPeerUid(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel fills in the credentials, so the peer cannot choose them. A shorter result could
    // leave `uid` at its initial 0, which is root's, hence the length check.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool InstanceForwarding::listen() {
    if (isListening())
        return true;
    path_ = options_.path.isEmpty() ? socketPath() : options_.path;
    if (path_.isEmpty()) {
        error_ = QStringLiteral("no private runtime folder");
        return false;
    }
    const auto address = socketAddress(path_);
    if (!address) {
        error_ = QStringLiteral("the socket path is too long");
        return false;
    }
    const QByteArray native = QFile::encodeName(path_);
    struct stat st {};
    // bind() fails on an existing name, so a leftover has to go first. With lstat() and unlink() a
    // symbolic link is removed itself and its target left alone.
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error_ = QStringLiteral("a folder is in the socket's place");
            return false;
        }
        if (::unlink(native.constData()) != 0) {
            error_ = systemError(errno);
            return false;
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = systemError(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        error_ = systemError(errno);
        ::close(fd);
        return false;
    }
    // The folder already keeps others out; the file does too, whatever the umask made of it.
    const bool privateSocket = ::chmod(native.constData(), 0600) == 0 && ::lstat(native.constData(), &st) == 0 &&
                               S_ISSOCK(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0600;
    // Peers cannot connect between bind() and listen(), so the mode is set and verified before the
    // first one can get in. `st` now describes the new socket, no longer the leftover, and its
    // device and inode are kept below for the destructor.
    if (!privateSocket || ::listen(fd, kMaxConnections) != 0) {
        error_ = privateSocket ? systemError(errno) : QStringLiteral("the socket could not be made private");
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    listenFd_ = fd;
    socketDevice_ = st.st_dev;
    socketInode_ = st.st_ino;
    listenNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listenNotifier_.get(), &QSocketNotifier::activated, this, &InstanceForwarding::acceptPending);
    qCInfo(lcApp, "Second starts reach this instance at %s", qUtf8Printable(path_));
    return true;
}

void InstanceForwarding::acceptPending() {
    for (;;) {
        // One wake-up may stand for several waiting peers, so this goes on until the queue is
        // empty (EAGAIN).
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EINTR || err == ECONNABORTED)
                continue;
            if (err != EAGAIN && err != EWOULDBLOCK) {
                // Out of descriptors, say: the pending connection would wake us at once again, so pause a while.
                qCWarning(lcApp, "Could not accept a second start (%s)", qUtf8Printable(systemError(err)));
                listenNotifier_->setEnabled(false);
                clock_.schedule(options_.readTimeout, this, [this] { listenNotifier_->setEnabled(true); });
            }
            return;
        }
        // Checked before anything is read or stored, so a stranger's connection takes none of the
        // places counted below. An unknown uid counts as a stranger.
        const std::optional<uid_t> uid = options_.peerUid ? options_.peerUid(fd) : socketPeerUid(fd);
        if (!uid || *uid != ::getuid()) {
            qCWarning(lcApp, "Refused a connection from another user (uid %lld)",
                      uid ? static_cast<long long>(*uid) : -1LL);
            ::close(fd);
            continue;
        }
        if (connections_.size() >= size_t(kMaxConnections)) {
            qCWarning(lcApp, "Refused a second start: %d are being served already", kMaxConnections);
            ::close(fd);
            continue;
        }
        // The handlers capture this number and look it up again, because the connection may be
        // finished before they run. Numbers are not reused, so a late event cannot reach a newer
        // connection.
        const quint64 id = ++nextId_;
        auto connection = std::make_unique<Connection>(fd);
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, id] { readFrom(id); });
        // One timer covers the whole message and is not restarted by arriving bytes, so a slow
        // sender cannot hold its place for longer.
        connection->deadline = clock_.schedule(options_.readTimeout, this, [this, id] {
            if (!connections_.count(id))
                return;
            qCWarning(lcApp, "A second start sent no complete message in time; closed it");
            finish(id, {});
        });
        connections_.emplace(id, std::move(connection));
    }
}

void InstanceForwarding::readFrom(quint64 id) {
    const auto found = connections_.find(id);
    if (found == connections_.end())
        return;
    Connection& connection = *found->second;
    bool ended = false;
    char chunk[LaunchMessage::kMaxBytes + 1];
    // Reads past the limit so that decode() can tell a message of exactly 512 bytes from a longer
    // one. With 512 held, another round runs, and a single extra byte makes decode() refuse. At
    // most 512 + 513 = 1025 bytes are ever held.
    while (connection.received.size() <= LaunchMessage::kMaxBytes) {
        const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            connection.received.append(chunk, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true; // closed by the peer, or broken
        break;
    }
    // Decodes from the first byte each time, so how the message was split across reads makes no
    // difference. The result holds its own data, which matters because finish() destroys
    // `connection` before the arguments are reported.
    const LaunchMessage::Decoded decoded = LaunchMessage::decode(connection.received);
    switch (decoded.status) {
    case LaunchMessage::Decoded::Status::complete:
        if (decoded.ignored > 0)
            qCWarning(lcApp, "Ignored %d unknown line(s) from a second start", decoded.ignored);
        // A second start that has given up already has told its user so; acting now would surprise them.
        if (!finish(id, kAnswerOk)) {
            qCWarning(lcApp, "A second start left before its answer; not acted on");
            return;
        }
        emit argumentsReceived(decoded.arguments);
        return;
    case LaunchMessage::Decoded::Status::refused:
        qCWarning(lcApp, "Refused a second start's message: %s", qUtf8Printable(decoded.reason));
        finish(id, kAnswerRefused);
        return;
    case LaunchMessage::Decoded::Status::incomplete:
        if (ended) {
            qCWarning(lcApp, "A second start left before its message was complete");
            finish(id, {});
        }
        return;
    }
}

bool InstanceForwarding::finish(quint64 id, const QByteArray& answer) {
    const auto found = connections_.find(id);
    if (found == connections_.end())
        return false;
    // Taken out of the table before anything is sent, so a second finish() for this id returns
    // false. The descriptor closes when this pointer goes out of scope, after the answer.
    const std::unique_ptr<Connection> connection = std::move(found->second);
    connections_.erase(found);
    if (answer.isEmpty())
        return true;
    // A few bytes into an empty socket buffer; a peer that cannot take them does not get to wait for them.
    const ssize_t sent = ::send(connection->fd, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    return sent == ssize_t(answer.size());
}

InstanceForwarding::Delivery InstanceForwarding::send(const QString& path, const QByteArray& message, int timeoutMs,
                                                      QString* detail) {
    const auto fail = [detail](Delivery result, const QString& why) {
        if (detail)
            *detail = why;
        return result;
    };
    if (path.isEmpty())
        return fail(Delivery::noAnswer, QStringLiteral("no private runtime folder"));
    const auto address = socketAddress(path);
    if (!address)
        return fail(Delivery::noAnswer, QStringLiteral("the socket path is too long"));

    const QDeadlineTimer deadline(timeoutMs);
    int connected = -1;
    for (;;) {
        // Each attempt gets a new socket, as one whose connect() failed cannot portably be used
        // again. Between attempts the loop sleeps 50 ms, or less near the deadline: with 20 ms
        // left it sleeps 20.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail(Delivery::noAnswer, systemError(errno));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            connected = fd;
            break;
        }
        const int err = errno;
        ::close(fd);
        // Nothing listens yet (the instance is still starting) or its queue is full: again, until the deadline.
        if ((err != ENOENT && err != ECONNREFUSED && err != EAGAIN) || deadline.hasExpired())
            return fail(Delivery::noAnswer, systemError(err));
        ::poll(nullptr, 0, int(std::min<qint64>(50, deadline.remainingTime())));
    }
    const OwnedFd socket(connected);
    // The server's uid is checked before a byte is sent, mirroring acceptPending(), so the
    // arguments do not reach another user's process.
    const std::optional<uid_t> uid = socketPeerUid(socket.get());
    if (!uid || *uid != ::getuid())
        return fail(Delivery::noAnswer, QStringLiteral("the socket belongs to another user"));

    for (qsizetype sent = 0; sent < message.size();) {
        // The socket may take part of the message, so `sent` marks where to resume. MSG_NOSIGNAL
        // turns a vanished peer into an error return instead of a SIGPIPE, which by default ends
        // the process.
        const ssize_t n = ::send(socket.get(), message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(socket.get(), POLLOUT, deadline))
                return fail(Delivery::noAnswer, QStringLiteral("no answer in time"));
        } else {
            return fail(Delivery::noAnswer, systemError(errno));
        }
    }

    QByteArray answer;
    // Stops at the newline, at the close, or once more than 8 bytes (the length of "refused\n")
    // are held, so a peer that never ends its line cannot keep the loop going.
    while (!answer.contains('\n') && answer.size() <= kAnswerRefused.size()) {
        char chunk[16];
        const ssize_t n = ::recv(socket.get(), chunk, sizeof chunk, 0);
        if (n > 0) {
            answer.append(chunk, qsizetype(n));
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(socket.get(), POLLIN, deadline))
                return fail(Delivery::noAnswer, QStringLiteral("no answer in time"));
        } else {
            return fail(Delivery::noAnswer, systemError(errno));
        }
    }
    if (answer == kAnswerOk)
        return Delivery::delivered;
    if (answer == kAnswerRefused)
        return fail(Delivery::refused, QStringLiteral("it refused the message"));
    // A server that is full, or whose read timeout ran out, closes without a word and can show up
    // here as an empty answer.
    return fail(Delivery::noAnswer,
                answer.isEmpty() ? QStringLiteral("it closed the connection") : QStringLiteral("an unexpected answer"));
}

} // namespace vimo
