#pragma once

#include "Platform/RunningProcess.h"
#include "Protocols/KVMDetecting.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vimo {

// Knows the keyboard- and clipboard-sharing tools and finds them in the process list.
class KVMDetector final : public KVMDetecting {
public:
    struct Entry {
        QString displayName;
        QList<QString> bundleIDs;    // compared as application identities
        QList<QString> processNames; // compared case-insensitively

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    using ProcessFunction = std::function<QList<RunningProcess>()>;
    using ProcessLookup = std::function<std::optional<RunningProcess>(qint64 pid)>;

    // The composition root passes SystemProcessLister::runningProcesses.
    explicit KVMDetector(ProcessFunction processes);

    static const QList<Entry>& table();

    QList<QString> runningKVMApps() const override;

    // Whether one process is a sharing tool (the ⌘V interceptor's test for the source of a key event).
    static bool isSharingTool(const RunningProcess& process);
    static bool isRemoteKeyboardProcess(qint64 pid, const ProcessLookup& lookup);

private:
    ProcessFunction processes_;
};

} // namespace vimo
