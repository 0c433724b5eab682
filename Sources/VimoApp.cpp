#include "VimoApp.h"

#include "AppDelegate.h"
#include "BelorDesign/Utilities/BelorDockVisibility.h"
#include "Core/Identifier.h"
#include "Core/Logging.h"
#include "Core/XdgPaths.h"
#include "Platform/Linux/InstanceForwarding.h"
#include "Platform/Linux/LaunchMessage.h"
#include "Platform/Linux/QuitSignals.h"
#include "Platform/Linux/SingleInstanceLock.h"
#include "Store/EngineDirectories.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QSessionManager>
#include <cstdio>
#include <optional>

namespace vimo {

namespace {

void sendToFocus(const char* slot) {
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

// A second copy would capture every copy twice and fight over the Ctrl+V grab: it hands its arguments to the
// running one and leaves. When that one does not answer, saying so is all it can do.
int handOverToRunningInstance(const SingleInstanceLock& lock) {
    QString why;
    const auto delivery =
        InstanceForwarding::send(InstanceForwarding::socketPath(), LaunchMessage::encode(QCoreApplication::arguments()),
                                 InstanceForwarding::kAnswerTimeoutMs, &why);
    if (delivery == InstanceForwarding::Delivery::delivered)
        return 0;
    const QString who =
        lock.holderProcessID() ? QStringLiteral(" (process %1)").arg(*lock.holderProcessID()) : QString();
    std::fprintf(stderr, "Vimo is already running for this user%s but did not answer (%s); this copy quits.\n",
                 qPrintable(who), qPrintable(why));
    return VimoApp::kAlreadyRunningExitCode;
}

} // namespace

std::unique_ptr<QMenuBar> VimoApp::editMenuBar() {
    auto bar = std::make_unique<QMenuBar>();
    bar->addAction(QString());
    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    struct Item {
        const char* title;
        const char* slot;
        QKeySequence keys;
    };
    const Item items[] = {
        {"Undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Redo", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {nullptr, nullptr, {}},
        {"Cut", "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Copy", "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Paste", "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Select All", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const Item& item : items) {
        if (!item.title) {
            edit->addSeparator();
            continue;
        }
        QAction* action = edit->addAction(QString::fromLatin1(item.title));
        action->setShortcut(item.keys);
        const char* slot = item.slot;
        QObject::connect(action, &QAction::triggered, action, [slot] { sendToFocus(slot); });
    }
    return bar;
}

int VimoApp::main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("vimo.app"));
    QCoreApplication::setApplicationName(QStringLiteral("Vimo"));
    // No display name of its own: Qt would append it to every window title ("Vimo Settings — Vimo"), and the
    // titles name the program already. The display name falls back to the application name.
    QGuiApplication::setDesktopFileName(bundleIdentifier());
    // Closing the settings or first-run window never ends the program.
    app.setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    SingleInstanceLock lock;
    if (lock.state() == SingleInstanceLock::State::heldByAnother)
        return handOverToRunningInstance(lock);
    // The lock is held beside the history as well: a start with another runtime folder (or TMPDIR) on the same
    // history cannot reach the running one's socket, and would count every copy twice. It leaves at once.
    const QString historyFolder = EngineDirectories::makeDataDirectory(false);
    std::optional<SingleInstanceLock> historyLock;
    if (xdg::makePrivateDirectory(historyFolder, 0700))
        historyLock.emplace(historyFolder);
    if (historyLock && historyLock->state() == SingleInstanceLock::State::heldByAnother) {
        const QString who = historyLock->holderProcessID()
                                ? QStringLiteral(" (process %1)").arg(*historyLock->holderProcessID())
                                : QString();
        std::fprintf(stderr, "Vimo is already running for this user%s; this copy quits.\n", qPrintable(who));
        return kAlreadyRunningExitCode;
    }
    if (lock.state() == SingleInstanceLock::State::unavailable)
        qCWarning(lcApp, "Could not take the single-instance lock (%s); starting anyway", qUtf8Printable(lock.error()));
    if (!historyLock || historyLock->state() == SingleInstanceLock::State::unavailable)
        qCWarning(lcApp, "Could not take the lock beside the history (%s); starting anyway",
                  historyLock ? qUtf8Printable(historyLock->error()) : "no history folder");
    // Listening before the launch: a second start during it is answered once the event loop runs (also under
    // the launch alert) and acted on when the launch is done.
    InstanceForwarding forwarding;
    if (lock.state() == SingleInstanceLock::State::acquired && !forwarding.listen())
        qCWarning(lcApp, "Second starts cannot reach this instance (%s)", qUtf8Printable(forwarding.error()));

    const std::unique_ptr<QMenuBar> menu = editMenuBar();
    BelorDockVisibility::shared().setActivationPolicy(BelorActivationPolicy::accessory);

    QuitSignals quitSignals;
    auto delegate = std::make_unique<AppDelegate>(AppDelegate::Options{{}, QCoreApplication::arguments()});
    QObject::connect(&forwarding, &InstanceForwarding::argumentsReceived, &app,
                     [&delegate](const QStringList& arguments) {
                         if (delegate)
                             delegate->handleSecondStart(arguments);
                     });
    bool quitRequested = false;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [&quitRequested](int number) {
        qCInfo(lcApp, "Quitting on signal %d", number);
        quitRequested = true;
        // exit(), not quit(): it also ends a modal loop such as the launch alert's, before the main loop runs.
        QCoreApplication::exit(0);
    });
    // Logging out may still be cancelled, so only the user's own clipboard is put back now; the session's end
    // then quits the application, which runs the whole quit sequence.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&delegate](QSessionManager&) {
        if (delegate)
            delegate->sessionWillEnd();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&delegate] {
        if (delegate)
            delegate->applicationWillTerminate();
    });

    delegate->applicationDidFinishLaunching();
    // A quit asked for while the launch alert was up ended only the alert's loop; it still ends the program.
    int rc = 0;
    if (quitRequested)
        delegate->applicationWillTerminate();
    else
        rc = app.exec();
    delegate.reset(); // every service goes before the application object
    return rc;
}

} // namespace vimo
