#pragma once

#include "Models/ClipRepresentation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// The result of one capped clipboard read.
struct PasteboardRead {
    enum class Status { ok, absent, tooLarge, failed };
    Status status = Status::absent;
    QByteArray data;

    bool isOK() const { return status == Status::ok; }
};

// The only way any part touches the clipboard.
class PasteboardAccessing {
public:
    virtual ~PasteboardAccessing() = default;

    virtual qint64 changeCount() const = 0;
    // The types on the clipboard now (empty when there is none).
    virtual QList<QString> types() = 0;
    virtual std::optional<QByteArray> data(const QString& type) = 0;
    virtual std::optional<QString> string(const QString& type) = 0;
    // Reads `type`, giving up as soon as more than `maxBytes` arrive (tooLarge) or the owner stalls (failed), so a
    // hostile owner costs at most the read timeout and a capped amount of memory.
    virtual PasteboardRead data(const QString& type, qint64 maxBytes) = 0;
    // Takes the clipboard with these flavours plus zero-length marker types; returns the change count after it.
    virtual qint64 write(const QList<ClipRepresentation>& representations, const QList<QString>& markers) = 0;
};

} // namespace vimo
