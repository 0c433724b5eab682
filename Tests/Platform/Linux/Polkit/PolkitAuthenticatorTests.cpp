// Device-owner authentication against a fake polkit authority on a private peer-to-peer D-Bus connection.
#include "Platform/Linux/PolkitAuthenticator.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace vimo {
namespace {

// Runs this thread's event loop until done() holds. Running out of time returns false and fails
// nothing by itself, so callers have to check the result or what they waited for.
bool spinUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Answers CheckAuthorization with whatever the test chose, and keeps the call it got.
class FakeAuthority final : public QDBusVirtualObject {
public:
    enum class Answer { authorized, notAuthorized, challenge, cancelled, malformed };
    Answer answer = Answer::authorized;
    std::optional<QDBusMessage> call;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        call = message;
        // Builds the structure that CheckAuthorization returns: authorized, challenge and a map of
        // details, empty here.
        auto result = [](bool authorized, bool challenge) {
            QDBusArgument arg;
            arg.beginStructure();
            arg << authorized << challenge << QMap<QString, QString>();
            arg.endStructure();
            return QVariant::fromValue(arg);
        };
        switch (answer) {
        case Answer::authorized:
            connection.send(message.createReply(QVariantList{result(true, false)}));
            break;
        case Answer::notAuthorized:
            connection.send(message.createReply(QVariantList{result(false, false)}));
            break;
        case Answer::challenge:
            connection.send(message.createReply(QVariantList{result(false, true)}));
            break;
        case Answer::cancelled:
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Cancelled"),
                                                     QStringLiteral("dismissed")));
            break;
        case Answer::malformed:
            // A bare true where the structure belongs: code that took the first value for a yes
            // would let this through.
            connection.send(message.createReply(QVariantList{true}));
            break;
        }
        // Tells QtDBus that the call was dealt with here, so it sends no error reply of its own.
        return true;
    }
};

class Polkit : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&server, &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
            // Keeps a copy of the connection, so the server's side stays open after this handler
            // returns.
            serverSide = connection;
            serverSide->registerVirtualObject(QString::fromLatin1(PolkitAuthenticator::kPath), &authority);
        });
        client = QDBusConnection::connectToPeer(server.address(), QStringLiteral("polkit-test-client"));
        ASSERT_TRUE(client->isConnected());
        // The server announces the connection through the event loop. Until that has happened the
        // fake authority is not registered, and a call would find no object.
        ASSERT_TRUE(spinUntil([this] { return serverSide.has_value(); }));
    }
    // Connection names are shared by the whole process, so the name has to be released before the
    // next test connects under it.
    void TearDown() override { QDBusConnection::disconnectFromPeer(QStringLiteral("polkit-test-client")); }

    std::optional<bool> ask() {
        // The service name is empty because a peer-to-peer connection has no bus daemon to hand
        // out names.
        PolkitAuthenticator authenticator(*client, QString());
        std::optional<bool> result;
        int calls = 0;
        authenticator.authenticate(QStringLiteral("Paste this secret, unredacted, into a protected app"), [&](bool ok) {
            result = ok;
            ++calls;
        });
        // If no answer comes, result stays empty, which equals neither true nor false, so the
        // caller's comparison fails either way.
        spinUntil([&] { return result.has_value(); });
        // One more turn of the event loop gives a wrong second callback the chance to show up in
        // calls.
        QCoreApplication::processEvents();
        EXPECT_LE(calls, 1);
        return result;
    }

    QDBusServer server;
    FakeAuthority authority;
    std::optional<QDBusConnection> serverSide;
    std::optional<QDBusConnection> client;
};

TEST_F(Polkit, AsksForThisProcessAndTheShippedAction) {
    EXPECT_EQ(ask(), true);
    ASSERT_TRUE(authority.call.has_value());
    const QDBusMessage& call = *authority.call;
    EXPECT_EQ(call.interface(), QLatin1String(PolkitAuthenticator::kInterface));
    EXPECT_EQ(call.member(), QLatin1String("CheckAuthorization"));
    // In order: the subject as a kind with its details, the action id, a map of details, the flags
    // and a cancellation id.
    EXPECT_EQ(call.signature(), QLatin1String("(sa{sv})sa{ss}us"));
    const QList<QVariant> args = call.arguments();
    ASSERT_EQ(args.size(), 5);

    // QtDBus delivers a nested structure still packed, so it has to be read field by field in the
    // order it was written.
    const QDBusArgument subject = args[0].value<QDBusArgument>();
    QString kind;
    QVariantMap details;
    subject.beginStructure();
    subject >> kind >> details;
    subject.endStructure();
    EXPECT_EQ(kind, QLatin1String("unix-process"));
    EXPECT_EQ(details.value("pid").toUInt(), uint(::getpid()));
    // A pid can be reused once its process ends; the start time ties the request to this very
    // process.
    EXPECT_EQ(details.value("start-time").toULongLong(), PolkitAuthenticator::processStartTime().value());
    EXPECT_EQ(args[1].toString(), QLatin1String("app.vimo.Vimo.auth_self"));
    EXPECT_EQ(args[3].toUInt(), 1u) << "AllowUserInteraction, so the agent shows its dialog";
    EXPECT_EQ(args[4].toString(), QString());
}

TEST_F(Polkit, AnythingButAClearYesRefuses) {
    struct Case {
        FakeAuthority::Answer answer;
        const char* name;
    } cases[] = {{FakeAuthority::Answer::notAuthorized, "not authorized"},
                 {FakeAuthority::Answer::challenge, "challenge without authorization"},
                 {FakeAuthority::Answer::cancelled, "dialog dismissed (error reply)"},
                 {FakeAuthority::Answer::malformed, "an answer of another shape"}};
    for (const Case& c : cases) {
        authority.answer = c.answer;
        // Each refusal must arrive as an explicit false; no callback at all would fail here too.
        // The challenge case says that authorization could still be obtained, which is not a yes.
        EXPECT_EQ(ask(), false) << c.name;
    }
}

TEST(PolkitWithoutBus, RefusesWithoutPromptingAndAnswersOnTheEventLoop) {
    // Naming a connection that was never registered gives an object that is not connected, which
    // stands for a system without a bus.
    PolkitAuthenticator authenticator(QDBusConnection(QStringLiteral("never-connected")),
                                      QString::fromLatin1(PolkitAuthenticator::kService));
    std::optional<bool> result;
    authenticator.authenticate(QStringLiteral("r"), [&](bool ok) { result = ok; });
    // The refusal is known at once, yet it must come through the event loop, so a caller can
    // finish its own work before the callback runs.
    EXPECT_FALSE(result.has_value()) << "never inside the call";
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

TEST(PolkitStartTime, IsField22OfTheProcessStat) {
    QFile f(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stat = f.readAll();
    // The second field is the program's name in brackets and may itself hold spaces or brackets,
    // so the split starts after the last one. That makes index 0 field 3, and field 22 index 19.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    EXPECT_EQ(PolkitAuthenticator::processStartTime(), fields[19].toULongLong());
}

} // namespace
} // namespace vimo
