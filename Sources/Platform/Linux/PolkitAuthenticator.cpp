/*
 * Asks polkit over D-Bus whether this process may perform one action, letting polkit prompt the
 * user, and reports yes or no through a callback. authenticate() names the process by pid, start
 * time and uid, sends the call without blocking and leaves the reply to authorizedFrom(). Refusals
 * found before the call take the same asynchronous route as polkit's answers, so the calling
 * thread needs a running event loop.
 */
#include "Platform/Linux/PolkitAuthenticator.h"

#include "Core/Identifier.h"
#include "Core/Logging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QPointer>
#include <QVariantMap>
#include <unistd.h>

namespace vimo {

namespace {

constexpr uint kAllowUserInteraction = 0x1;

// Polkit's (sa{sv}) subject.
struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

// The structure wrapper makes the two fields one argument; without it they would go out as two.
// operator>> has to read them in the same order, and registering the type needs both operators.
QDBusArgument& operator<<(QDBusArgument& arg, const PolkitSubject& s) {
    arg.beginStructure();
    arg << s.kind << s.details;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PolkitSubject& s) {
    arg.beginStructure();
    arg >> s.kind >> s.details;
    arg.endStructure();
    return arg;
}

using PolkitDetails = QMap<QString, QString>;

// Reads the (bba{ss}) answer; anything of another shape is no.
bool authorizedFrom(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return false;
    const QVariant v = reply.arguments().first();
    if (!v.canConvert<QDBusArgument>())
        return false;
    // The const matters: a const QDBusArgument picks the reading overloads of beginStructure() and
    // endStructure(), a non-const one those that write.
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType || arg.currentSignature() != QLatin1String("(bba{ss})"))
        return false;
    // `challenge` and `details` are read because the fields come in order; neither can turn a no
    // into a yes.
    bool authorized = false, challenge = false;
    PolkitDetails details;
    arg.beginStructure();
    arg >> authorized >> challenge >> details;
    arg.endStructure();
    return authorized;
}

} // namespace

} // namespace vimo

// The macro specialises a global template, so the namespace is closed around it. It has to precede
// the first use of the type in a QVariant.
Q_DECLARE_METATYPE(vimo::PolkitSubject)

namespace vimo {

PolkitAuthenticator::PolkitAuthenticator()
    : PolkitAuthenticator(QDBusConnection::systemBus(), QString::fromLatin1(kService)) {}

PolkitAuthenticator::PolkitAuthenticator(QDBusConnection connection, QString service)
    : connection_(std::move(connection)), service_(std::move(service)) {
    qDBusRegisterMetaType<PolkitSubject>();
    qDBusRegisterMetaType<PolkitDetails>();
}

QString PolkitAuthenticator::actionID() {
    return bundleIdentifier() + QStringLiteral(".auth_self");
}

std::optional<quint64> PolkitAuthenticator::processStartTime() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may hold spaces and parentheses: count fields after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // `close + 2` skips the parenthesis and the space: "42 (a) b) S 1 ..." gives "S" first. Field
    // n sits at index n - 3, so field 22 is fields[19].
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); the start time is field 22.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const quint64 value = fields[19].toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

void PolkitAuthenticator::authenticate(const QString& reason, std::function<void(bool)> completion) {
    // Shared because `refuse` and the reply handler both hold the callback; a call to
    // authenticate() uses one of them.
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(completion));
    auto refuse = [finish](const char* why) {
        qCWarning(lcApp) << "Device-owner authentication refused:" << why;
        // Asynchronously, like every other answer, so callers see one order of events.
        auto* context = new QObject; // lives on the calling thread, so the answer arrives there
        QMetaObject::invokeMethod(
            context,
            [finish, context] {
                context->deleteLater();
                (*finish)(false);
            },
            Qt::QueuedConnection);
    };
    // A pid can be reused after its process ends; together with the start time it means this
    // process and no later one.
    const std::optional<quint64> start = processStartTime();
    if (!start) {
        refuse("no process start time");
        return;
    }
    if (!connection_.isConnected()) {
        refuse("no system bus");
        return;
    }
    PolkitSubject subject;
    subject.kind = QStringLiteral("unix-process");
    // The explicit integer types become the D-Bus types of the variants (u, t and i), so changing
    // one changes what polkit receives.
    subject.details.insert(QStringLiteral("pid"), QVariant::fromValue(quint32(::getpid())));
    subject.details.insert(QStringLiteral("start-time"), QVariant::fromValue(quint64(*start)));
    subject.details.insert(QStringLiteral("uid"), QVariant::fromValue(qint32(::getuid())));
    PolkitDetails details;
    // The reason is shown by the agent; polkit only honours it for actions that allow it, which is harmless.
    details.insert(QStringLiteral("polkit.message"), reason);
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(subject) << actionID() << QVariant::fromValue(details)
         << QVariant::fromValue(uint(kAllowUserInteraction)) << QString();
    // The timeout has to cover the time the user spends at the prompt, since polkit replies after
    // it. When it runs out, Qt delivers an error reply, which ends as false.
    QDBusPendingCall pending = connection_.asyncCall(call, kCallTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    // Captures the callback and not `this`, so the handler does not touch the authenticator, which
    // may be gone by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [finish](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        w->deleteLater();
        if (reply.type() == QDBusMessage::ErrorMessage)
            qCWarning(lcApp) << "Device-owner authentication refused:" << reply.errorName();
        (*finish)(authorizedFrom(reply));
    });
}

} // namespace vimo
