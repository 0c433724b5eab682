// The running instance's socket and a second start's side of it, in one process: the second start's blocking
// send() runs on a thread of its own while the test's event loop serves it.
#include "Platform/Linux/InstanceForwarding.h"
#include "Platform/Linux/LaunchMessage.h"
#include "Support/EventLoop.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vimo;
using Delivery = InstanceForwarding::Delivery;

namespace {

// Log category that the capturing tests read back; the refusal, timeout and early-leave lines are
// looked up in it.
const QString kAppLog = QStringLiteral("app.vimo.Vimo.app");

// A client that does exactly what the test says, nothing more.
class RawClient {
public:
    // connect() returns once the kernel has queued the connection at the listening socket, so
    // connected() can be true before the server's event loop has accepted anything. The zeroed
    // address supplies the null that ends the copied path.
    explicit RawClient(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing is how a test makes this client leave; the inner scope and waiting.clear() further
    // down rely on it.
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL keeps a connection the server has already closed from raising SIGPIPE and
    // ending the test program. The call blocks while the server lives on this same thread, so the
    // bytes have to fit the socket's buffer.
    void write(const QByteArray& bytes) const {
        (void)!::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }
    // Whether the other end has answered or closed, without waiting.
    bool hasSomethingToRead() const {
        pollfd p{fd_, POLLIN, 0};
        // poll() reports a hang-up even though only POLLIN was asked for, so a close without an
        // answer counts as well.
        return ::poll(&p, 1, 0) > 0;
    }
    // Everything up to the other end's close (the server closes every connection once it is done with it).
    QByteArray readToClose() const {
        QByteArray all;
        char chunk[64];
        ssize_t n;
        // The loop ends at a close (0), but also at an empty queue or an error (-1), because
        // MSG_DONTWAIT does not wait. Call this only after hasSomethingToRead() has turned true;
        // an empty result by itself does not prove a close.
        while ((n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
            all.append(chunk, qsizetype(n));
        return all;
    }

private:
    int fd_;
    bool connected_ = false;
};

// What the server reports collects in received for the whole test, across every server the test
// makes, so expected counts are running totals.
class InstanceForwardingTest : public ::testing::Test {
protected:
    // The server comes back not yet listening, so a test can check listen() itself. A peerUid
    // function replaces the answer to who is at the other end; left empty, none is imposed by the
    // test.
    std::unique_ptr<InstanceForwarding> makeServer(std::function<std::optional<uid_t>(int)> peerUid = {}) {
        InstanceForwarding::Options options;
        options.path = path;
        options.clock = &clock;
        options.peerUid = std::move(peerUid);
        auto server = std::make_unique<InstanceForwarding>(options);
        QObject::connect(server.get(), &InstanceForwarding::argumentsReceived,
                         [this](const QStringList& arguments) { received.append(arguments); });
        return server;
    }

    // send() as a second start runs it, served meanwhile by this thread's event loop.
    Delivery sendServed(const QByteArray& message, QString* detail = nullptr) {
        // send() blocks until it is answered, and the answer comes from the server on this
        // thread's event loop. Called directly here, it would wait out its whole limit unanswered.
        auto sent = std::async(std::launch::async, [this, message, detail] {
            return InstanceForwarding::send(path, message, 10000, detail);
        });
        // A zero wait only peeks at the future, so the event loop keeps turning between checks.
        EXPECT_TRUE(
            test::spinUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // get() also makes the other thread's write to detail visible here, so callers may read it
        // once this returns.
        return sent.get();
    }

    test::TempDir dir;
    // Has to stay below dir: members are initialised in the order they are declared, and this one
    // calls dir.file().
    QString path = dir.file("app.socket");
    // The server's read timeouts run on this clock, so they pass when a test advances it and not
    // in real time.
    test::ManualClock clock;
    QList<QStringList> received;
};

} // namespace

TEST_F(InstanceForwardingTest, ASecondStartIsAnsweredAndItsArgumentsReported) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen()) << server->error().toStdString();
    // lstat() does not follow links, so a link to a socket elsewhere would fail the type check.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask keeps the set-id and sticky bits in the comparison. Connecting to a Unix socket
    // needs write permission, so 0600 shuts out other ordinary users at the file already.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());

    EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo", "--open-panel"})), Delivery::delivered);
    EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo", "--open-settings", "--settings-section", "Privacy"})),
              Delivery::delivered);
    EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo"})), Delivery::delivered);
    // The program name is not passed on, and a start without arguments is still reported, as an
    // empty list.
    EXPECT_EQ(received,
              (QList<QStringList>{{"--open-panel"}, {"--open-settings", "--settings-section", "Privacy"}, {}}));
    EXPECT_EQ(server->openConnections(), 0);

    // The socket goes with the instance.
    server.reset();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(InstanceForwardingTest, AConnectionFromAnotherUserIsClosedUnread) {
    // With uid 1000 the peers are 1001, 0 and unknown; run as root they are 1, 1 and unknown. A
    // peer that cannot be named must be turned away like a foreign one.
    const std::optional<uid_t> others[] = {::getuid() + 1, 0u == ::getuid() ? 1u : 0u, std::nullopt};
    for (const auto& other : others) {
        test::LogCapture logs({kAppLog});
        auto server = makeServer([other](int) { return other; });
        ASSERT_TRUE(server->listen());
        QString detail;
        // The outcome is noAnswer and not refused, because this peer gets a bare close without the
        // "refused" line.
        EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo", "--open-settings"}), &detail), Delivery::noAnswer);
        EXPECT_FALSE(detail.isEmpty()); // closed, or reset when the message was still unread
        EXPECT_TRUE(received.isEmpty());
        EXPECT_EQ(server->openConnections(), 0);
        EXPECT_EQ(logs.lines(kAppLog).filter("Refused a connection from another user").size(), 1);
    }
}

TEST_F(InstanceForwardingTest, ThePeerIsNamedByTheKernel) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Both ends of the pair were made by this process, so the kernel has to report its own uid.
    EXPECT_EQ(InstanceForwarding::socketPeerUid(pair[0]), std::optional<uid_t>(::getuid()));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(InstanceForwarding::socketPeerUid(-1), std::nullopt);
}

// Clients that connect and then stall hold nothing up: others are served meanwhile, and the stalled ones are
// closed when their time is up.
TEST_F(InstanceForwardingTest, StalledClientsAreCutOffAtTheReadTimeoutWithoutHoldingUpOthers) {
    test::LogCapture logs({kAppLog});
    auto server = makeServer();
    ASSERT_TRUE(server->listen());
    RawClient silent(path), halfway(path);
    ASSERT_TRUE(silent.connected() && halfway.connected());
    // A valid header and the start of a known argument, without a line end: the server can neither
    // act on it nor refuse it yet.
    halfway.write(LaunchMessage::header() + "--open-pa");
    // Both must be accepted before the clock moves, or the advance below could pass with no
    // timeouts there to fire.
    ASSERT_TRUE(test::spinUntil([&] { return server->openConnections() == 2; }));

    EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo", "--open-panel"})), Delivery::delivered);
    EXPECT_EQ(received, (QList<QStringList>{{"--open-panel"}}));

    // The two steps add up to exactly kReadTimeout: 0.01 short of it nothing may happen, and on
    // reaching it both connections go. The counts are checked without spinning, so the closing has
    // to happen inside advance().
    clock.advance(InstanceForwarding::kReadTimeout - 0.01);
    EXPECT_EQ(server->openConnections(), 2);
    EXPECT_FALSE(silent.hasSomethingToRead());
    clock.advance(0.01);
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_TRUE(silent.hasSomethingToRead() && halfway.hasSomethingToRead());
    // Running out of time earns a bare close, not the "refused" line that a bad message gets.
    EXPECT_EQ(silent.readToClose(), QByteArray());
    EXPECT_EQ(halfway.readToClose(), QByteArray());
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(logs.lines(kAppLog).filter("sent no complete message in time").size(), 2);
}

TEST_F(InstanceForwardingTest, GarbageAndFloodsAreClosedAtOnceAndNeverReported) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen());
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray answer;
    };
    // The flood is eight times the cap behind a valid header, so the size alone must get it
    // refused. In the last case each message is valid by itself, but bytes after the first one's
    // end spoil the whole.
    const Case cases[] = {
        {"another protocol", "GET / HTTP/1.0\r\n\r\n", "refused\n"},
        {"another version", "vimo-launch 9\n--open-panel\n\n", "refused\n"},
        {"a flood", LaunchMessage::header() + QByteArray(8 * LaunchMessage::kMaxBytes, 'a'), "refused\n"},
        {"two messages", LaunchMessage::encode({"vimo"}) + LaunchMessage::encode({"vimo"}), "refused\n"},
    };
    for (const Case& c : cases) {
        RawClient client(path);
        ASSERT_TRUE(client.connected()) << c.name;
        client.write(c.bytes);
        ASSERT_TRUE(test::spinUntil([&] { return client.hasSomethingToRead(); })) << c.name;
        EXPECT_EQ(client.readToClose(), c.answer) << c.name;
        EXPECT_EQ(server->openConnections(), 0) << c.name;
    }
    // This also covers the last case: its complete first message must not be reported before the
    // second is noticed.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0); // no connection's timeout is left behind
}

TEST_F(InstanceForwardingTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen());
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int i = 0; i < InstanceForwarding::kMaxConnections; ++i)
        waiting.push_back(std::make_unique<RawClient>(path));
    // The clients so far only sit in the kernel's queue; the server has to accept them all before
    // the next one can be one too many.
    ASSERT_TRUE(test::spinUntil([&] { return server->openConnections() == InstanceForwarding::kMaxConnections; }));
    RawClient oneMore(path);
    // Connecting succeeds even at the limit, since the kernel queues it; the turning away shows
    // only as the close that follows.
    ASSERT_TRUE(oneMore.connected());
    ASSERT_TRUE(test::spinUntil([&] { return oneMore.hasSomethingToRead(); }));
    EXPECT_EQ(oneMore.readToClose(), QByteArray());
    EXPECT_EQ(server->openConnections(), InstanceForwarding::kMaxConnections);
    // Their end makes room again.
    waiting.clear();
    ASSERT_TRUE(test::spinUntil([&] { return server->openConnections() == 0; }));
    EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo", "--open-panel"})), Delivery::delivered);
}

TEST_F(InstanceForwardingTest, ALeftoverOfAGoneInstanceIsReplaced) {
    const std::function<bool()> leftovers[] = {
        [this] { // the socket of an instance that was killed
            // Closing a bound socket does not remove its file, so bind() and close() leave what a
            // killed instance leaves.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray native = QFile::encodeName(path);
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return bound;
        },
        [this] { return dir.write("app.socket", "not a socket"); },
        [this] { return QFile::link(dir.file("nowhere"), path); },
    };
    for (const auto& leave : leftovers) {
        ASSERT_TRUE(leave());
        // Nobody listens behind any of these leftovers, so a second start must see noAnswer, with
        // the leftover still in place.
        EXPECT_EQ(InstanceForwarding::send(path, LaunchMessage::encode({"vimo"}), 0), Delivery::noAnswer);
        auto server = makeServer();
        ASSERT_TRUE(server->listen()) << server->error().toStdString();
        EXPECT_EQ(sendServed(LaunchMessage::encode({"vimo", "--open-panel"})), Delivery::delivered);
        // The path has to be free again before the next round puts its own leftover there.
        server.reset();
        EXPECT_FALSE(QFile::exists(path));
    }
    // One per leftover, from the served sends; the sends made before each server existed must not
    // turn up later.
    EXPECT_EQ(received.size(), 3);
}

TEST_F(InstanceForwardingTest, AFolderInTheSocketsPlaceIsAnError) {
    ASSERT_TRUE(QDir().mkpath(path));
    auto server = makeServer();
    EXPECT_FALSE(server->listen());
    EXPECT_FALSE(server->isListening());
    EXPECT_FALSE(server->error().isEmpty());
    server.reset();
    // A server that failed to listen must not remove, on its way out, something it did not create.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A second start whose instance never answers (it is hung, or nothing listens) gives up when its time is up.
TEST_F(InstanceForwardingTest, NoAnswerInTimeIsReportedAsSuch) {
    QString detail;
    EXPECT_EQ(InstanceForwarding::send(path, LaunchMessage::encode({"vimo"}), 0, &detail), Delivery::noAnswer);
    EXPECT_FALSE(detail.isEmpty());

    auto server = makeServer();
    // Listening is enough for the kernel to take the connection and buffer the message, so the
    // send below fails by time and not by connecting.
    ASSERT_TRUE(server->listen());
    // Nothing serves the event loop: the connection waits in the queue unanswered.
    EXPECT_EQ(InstanceForwarding::send(path, LaunchMessage::encode({"vimo"}), 100, &detail), Delivery::noAnswer);
    EXPECT_EQ(detail.toStdString(), "no answer in time");
    EXPECT_TRUE(received.isEmpty());

    // 200 characters for the name alone exceed the 108 bytes that Linux allows for a socket
    // address's path.
    const QString tooLong = dir.file(QString(200, QLatin1Char('s')));
    EXPECT_EQ(InstanceForwarding::send(tooLong, LaunchMessage::encode({"vimo"}), 0, &detail), Delivery::noAnswer);
    EXPECT_EQ(detail.toStdString(), "the socket path is too long");
    InstanceForwarding::Options options;
    options.path = tooLong;
    InstanceForwarding longServer(options);
    EXPECT_FALSE(longServer.listen());
}

// A second start that gave up (its time ran out while the instance was busy) has told its user it failed.
TEST_F(InstanceForwardingTest, AMessageWhoseSenderHasLeftIsNotActedOn) {
    test::LogCapture logs({kAppLog});
    auto server = makeServer();
    ASSERT_TRUE(server->listen());
    {
        RawClient gone(path);
        ASSERT_TRUE(gone.connected());
        gone.write(LaunchMessage::encode({"vimo", "--open-settings"}));
    }
    // The log line is the proof that the server got to this connection. Without waiting for it,
    // the checks below would hold simply because nothing had been handled yet.
    ASSERT_TRUE(test::spinUntil([&] { return !logs.lines(kAppLog).filter("left before its answer").isEmpty(); }));
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(InstanceForwardingTest, ARefusedMessageIsReportedAsRefused) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen());
    QString detail;
    // Here an answer does arrive, so the sender can tell a refusal from silence.
    EXPECT_EQ(sendServed("vimo-launch 2\n--open-panel\n\n", &detail), Delivery::refused);
    EXPECT_EQ(detail.toStdString(), "it refused the message");
    EXPECT_TRUE(received.isEmpty());
}

TEST(InstanceForwardingPath, LivesInThePrivateRuntimeFolder) {
    // XDG_RUNTIME_DIR is a folder per user, which keeps the instances of different users on
    // separate sockets.
    EXPECT_EQ(InstanceForwarding::socketPath(), qEnvironmentVariable("XDG_RUNTIME_DIR") + "/app.vimo.Vimo.socket");
}
