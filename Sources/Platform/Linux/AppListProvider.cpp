/*
 * Builds the list of installed applications, each marked as running or not. installedApps() hands
 * a copy of the provider to a thread-pool job that runs scan(), and a watcher brings the list back
 * to the caller's thread. scan() collects the names of the running executables, loads the desktop
 * entries, keeps the shown ones, compares their program names with the running ones and sorts by
 * name.
 */
#include "Platform/Linux/AppListProvider.h"

#include "Platform/Linux/SystemProcessLister.h"

#include <QCollator>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace vimo {

namespace {

// Programs that start other programs: that one of them runs says nothing about which application it started.
bool isLauncher(const QString& program) {
    // An Exec line "flatpak run ..." comes down to the program flatpak, so without this set one
    // running flatpak process would mark every such entry as running.
    static const QSet<QString> launchers{
        QStringLiteral("sh"),         QStringLiteral("bash"), QStringLiteral("dash"),   QStringLiteral("zsh"),
        QStringLiteral("flatpak"),    QStringLiteral("snap"), QStringLiteral("python"), QStringLiteral("python3"),
        QStringLiteral("perl"),       QStringLiteral("java"), QStringLiteral("wine"),   QStringLiteral("xdg-open"),
        QStringLiteral("gtk-launch"),
    };
    return launchers.contains(program);
}

bool isRunning(const DesktopEntry& entry, const QSet<QString>& running) {
    for (const QString& program : {entry.execName, entry.tryExecName})
        if (!program.isEmpty() && !isLauncher(program) && running.contains(program))
            return true;
    return false;
}

} // namespace

QSet<QString> AppListProvider::systemRunningExecutables() {
    QSet<QString> names;
    for (const RunningProcess& process : SystemProcessLister::runningProcesses())
        if (process.name)
            names.insert(*process.name);
    return names;
}

QList<InstalledApp> AppListProvider::scan() const {
    const QSet<QString> running = runningExecutables ? runningExecutables() : QSet<QString>();
    QList<InstalledApp> apps;
    const DesktopEntries entries = DesktopEntries::load(roots);
    for (const DesktopEntry& entry : entries.entries())
        if (entry.isShown(currentDesktops))
            apps.append(InstalledApp{AppRef{entry.id, entry.localizedName(locale)}, isRunning(entry, running)});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so entries whose names compare equal keep the order in which load() found them.
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(a.app.name, b.app.name) < 0;
    });
    return apps;
}

void AppListProvider::installedApps(QObject* context, std::function<void(QList<InstalledApp>)> completion) {
    if (!context || !completion)
        return;
    // The watcher lives on the context's thread and goes with it, so a result nobody waits for is dropped.
    auto* watcher = new QFutureWatcher<QList<InstalledApp>>(context);
    // Connected before setFuture(), so that a scan that ends at once is not missed. deleteLater()
    // acts only back in the event loop, so result() still has its watcher.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, completion = std::move(completion)] {
        watcher->deleteLater();
        completion(watcher->result());
    });
    // The job works on its own copy, since the provider may change or go away during the scan.
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [provider = *this] { return provider.scan(); }));
}

} // namespace vimo
