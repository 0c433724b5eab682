/*
 * Matches running processes against a fixed table of sharing tools, by application identifier or
 * by process name. runningKVMApps checks the whole process list and reports display names, while
 * isSharingTool answers for one process and isRemoteKeyboardProcess first looks that process up by
 * its pid. Both paths read the same table, so a new tool needs only a new entry there.
 */
#include "Engine/Capture/KVMDetector.h"

#include "Platform/AppIdentity.h"

#include <QSet>

namespace vimo {

const QList<KVMDetector::Entry>& KVMDetector::table() {
    // Built on first use and never destroyed, so the reference stays valid even during program
    // exit.
    static const QList<Entry>& entries = *new QList<Entry>{
        {QStringLiteral("Barrier"),
         {QStringLiteral("barrier"), QStringLiteral("com.github.debauchee.barrier"),
          QStringLiteral("io.github.debauchee.barrier")},
         {QStringLiteral("barrier"), QStringLiteral("barrierc"), QStringLiteral("barriers")}},
        {QStringLiteral("Deskflow"),
         {QStringLiteral("org.deskflow.deskflow"), QStringLiteral("org.deskflow.Deskflow")},
         {QStringLiteral("deskflow"), QStringLiteral("deskflow-core"), QStringLiteral("deskflow-client"),
          QStringLiteral("deskflow-server")}},
        {QStringLiteral("Input Leap"),
         {QStringLiteral("io.github.input-leap.input-leap"), QStringLiteral("io.github.input_leap.input-leap")},
         {QStringLiteral("input-leap"), QStringLiteral("input-leapc"), QStringLiteral("input-leaps")}},
        {QStringLiteral("Synergy"),
         {QStringLiteral("com.symless.synergy"), QStringLiteral("com.symless.synergy3"),
          QStringLiteral("com.symless.synergy1")},
         {QStringLiteral("synergy"), QStringLiteral("synergyc"), QStringLiteral("synergys"),
          QStringLiteral("synergy-core")}},
        {QStringLiteral("ShareMouse"),
         {QStringLiteral("com.sharemouse.ShareMouse"), QStringLiteral("com.bartelsmedia.ShareMouse")},
         {QStringLiteral("ShareMouse"), QStringLiteral("ShareMouseService")}},
    };
    return entries;
}

KVMDetector::KVMDetector(ProcessFunction processes) : processes_(std::move(processes)) {}

QList<QString> KVMDetector::runningKVMApps() const {
    // An empty function counts as an empty process list, so no tool is reported.
    const QList<RunningProcess> processes = processes_ ? processes_() : QList<RunningProcess>{};
    QSet<QString> applications; // by AppIdentity::canonical, so that one lookup answers AppIdentity::same
    QSet<QString> names;
    for (const RunningProcess& p : processes) {
        if (p.bundleID && !p.bundleID->isEmpty())
            applications.insert(AppIdentity::canonical(*p.bundleID));
        // Lowered here and again at the lookup, because the table itself holds mixed case such as
        // "ShareMouse".
        if (p.name)
            names.insert(p.name->toLower());
    }
    QList<QString> result;
    // Walking the table rather than the processes gives results in table order and names a tool
    // once, even when its client and server both run.
    for (const Entry& entry : table()) {
        const bool byID = std::any_of(entry.bundleIDs.begin(), entry.bundleIDs.end(), [&](const QString& id) {
            return applications.contains(AppIdentity::canonical(id));
        });
        const bool byName = std::any_of(entry.processNames.begin(), entry.processNames.end(),
                                        [&](const QString& n) { return names.contains(n.toLower()); });
        if (byID || byName)
            result.append(entry.displayName);
    }
    return result;
}

bool KVMDetector::isSharingTool(const RunningProcess& process) {
    // Stays absent for a process without a name, which can then match by identifier only.
    const std::optional<QString> lowered = process.name ? std::optional(process.name->toLower()) : std::nullopt;
    for (const Entry& entry : table()) {
        if (std::any_of(entry.bundleIDs.begin(), entry.bundleIDs.end(),
                        [&](const QString& id) { return AppIdentity::same(process.bundleID, id); }))
            return true;
        // The whole name has to be equal: "BarrierC" matches "barrierc", but "barrier-helper"
        // matches nothing.
        if (lowered && std::any_of(entry.processNames.begin(), entry.processNames.end(),
                                   [&](const QString& n) { return n.toLower() == *lowered; }))
            return true;
    }
    return false;
}

bool KVMDetector::isRemoteKeyboardProcess(qint64 pid, const ProcessLookup& lookup) {
    if (!lookup)
        return false;
    const std::optional<RunningProcess> process = lookup(pid);
    // A pid for which the lookup finds no process counts as not being a sharing tool.
    return process && isSharingTool(*process);
}

} // namespace vimo
