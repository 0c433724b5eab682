#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vimo {

// Named byte values that outlive the process; the program hands in its user-defaults store.
class BelorDefaultsStoring {
public:
    virtual ~BelorDefaultsStoring() = default;
    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    virtual void setData(const QString& key, const QByteArray& value) = 0;
    virtual void remove(const QString& key) = 0;
};

} // namespace vimo
