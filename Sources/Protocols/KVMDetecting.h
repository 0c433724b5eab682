#pragma once

#include <QList>
#include <QString>

namespace vimo {

// Which clipboard- or keyboard-sharing tools run, by display name.
class KVMDetecting {
public:
    virtual ~KVMDetecting() = default;
    virtual QList<QString> runningKVMApps() const = 0;
};

} // namespace vimo
