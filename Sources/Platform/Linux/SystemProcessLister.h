#pragma once

#include "Platform/RunningProcess.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// The process list from /proc. A process's name is its executable's file name, else the file name of argv[0],
// else its comm; other users' processes usually fall back to argv[0].
class SystemProcessLister {
public:
    static QList<RunningProcess> runningProcesses(const QString& procRoot = QStringLiteral("/proc"));
    // Absent for identifiers outside 1...2^31-1 and for processes that are gone.
    static std::optional<RunningProcess> process(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));
    static std::optional<QString> processName(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));
    // The executable's file name only (no argv[0] or comm fallback), for matching against desktop entries.
    static std::optional<QString> executableName(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));
};

} // namespace vimo
