#pragma once

#include "Models/ClipRepresentation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vimo {

// The result of one capped clipboard read.
struct PasteboardRead {
    enum class Status { ok, absent, tooLarge, failed };
    Status status = Status::absent;
    QByteArray data;

    bool isOK() const { return status == Status::ok; }
};

// What capture reads of the clipboard, or of one change of it.
class PasteboardReading {
public:
    virtual ~PasteboardReading() = default;

    virtual qint64 changeCount() const = 0;
    // The types on the clipboard now (empty when there is none).
    virtual QList<QString> types() = 0;
    virtual std::optional<QByteArray> data(const QString& type) = 0;
    virtual std::optional<QString> string(const QString& type) = 0;
    // Reads `type`, giving up as soon as more than `maxBytes` arrive (tooLarge) or the owner stalls (failed), so a
    // hostile owner costs at most the read timeout and a capped amount of memory.
    virtual PasteboardRead data(const QString& type, qint64 maxBytes) = 0;
};

// The only way any part touches the clipboard.
class PasteboardAccessing : public PasteboardReading {
public:
    // Called off the GUI thread for each change, right when the adapter sees it, with that change to read from.
    using ChangeReader = std::function<void(qint64 changeCount, PasteboardReading& change)>;

    // Takes the clipboard with these flavours plus zero-length marker types; returns the change count after it.
    virtual qint64 write(const QList<ClipRepresentation>& representations, const QList<QString>& markers) = 0;

    // An adapter that learns of each change the moment it happens calls the observer then, on any thread, and the
    // reader on a thread of its own; what the reader read is kept for change(). The owner of a short-lived copy may
    // be gone by the time capture comes to it, and several copies may come between two polls. The defaults suit a
    // clipboard that is only polled and read as it stands. Neither is called any more once replaced.
    virtual void setChangeObserver(std::function<void()> observer) { (void)observer; }
    // True while the observer hears of every change, and will hear once more when that stops: a poll of the change
    // count could find nothing it has not been told of meanwhile.
    virtual bool announcesChanges() const { return false; }
    virtual void setChangeReader(ChangeReader reader) { (void)reader; }
    // What the adapter may ask of a new change the moment it is seen, before its reader asks: nothing while `allowed`
    // says no (capture is paused); else its types, and then the flavour `first` names for them, with the cap the
    // reader will ask it with (none for a copy capture would skip without reading). Both are called on the adapter's
    // thread and must be quick. Unset: nothing is asked ahead.
    struct ReadAhead {
        std::function<bool()> allowed;
        std::function<std::optional<std::pair<QString, qint64>>(const QList<QString>& types)> first;
    };
    virtual void setReadAhead(ReadAhead readAhead) { (void)readAhead; }
    // Change `changeCount` as its reader read it, once that reader is done (waits for it). Its changeCount() differs
    // from `changeCount` when the change is lost: replaced before it could be read, read in part from a later
    // owner, or dropped to stay within memory. Null when the adapter keeps no changes.
    virtual std::shared_ptr<PasteboardReading> change(qint64 changeCount) {
        (void)changeCount;
        return nullptr;
    }
};

} // namespace vimo
