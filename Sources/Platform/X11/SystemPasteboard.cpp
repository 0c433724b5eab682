#include "Platform/X11/SystemPasteboard.h"

#include "Models/PasteboardType.h"
#include "Platform/X11/ClipboardConnection.h"
#include "Platform/X11/ClipboardTypeNames.h"

#include <mutex>

namespace vimo {

using x11::SelectionRead;
using x11::SelectionTargets;

struct SystemPasteboard::Impl {
    Impl(Clock& clock, Options o) : options(o), connection(clock, connectionOptions(o)) {}

    static x11::ClipboardConnection::Options connectionOptions(const Options& o) {
        x11::ClipboardConnection::Options c;
        c.readTimeout = o.readTimeout;
        return c;
    }

    Options options;
    x11::ClipboardConnection connection;

    std::mutex mutex;
    qint64 cachedCount = -1;
    SelectionTargets cachedTargets;
    // An owner that let one conversion time out is not asked again until the clipboard changes, so a hung owner
    // costs one read timeout per change, not one per type.
    qint64 stalledCount = -1;

    bool isStalled(qint64 count) {
        std::lock_guard lock(mutex);
        return stalledCount == count;
    }
    void markStalled(qint64 count) {
        std::lock_guard lock(mutex);
        stalledCount = count;
    }

    SelectionTargets targets() {
        const qint64 count = connection.changeCount();
        {
            std::lock_guard lock(mutex);
            if (stalledCount == count) {
                SelectionTargets failed;
                failed.status = SelectionRead::Status::failed;
                return failed;
            }
            if (cachedCount == count)
                return cachedTargets;
        }
        SelectionTargets fresh = connection.readTargets();
        std::lock_guard lock(mutex);
        if (fresh.timedOut)
            stalledCount = count;
        cachedCount = count;
        cachedTargets = fresh;
        return fresh;
    }
};

SystemPasteboard::SystemPasteboard(Clock& clock) : SystemPasteboard(clock, Options{}) {}

SystemPasteboard::SystemPasteboard(Clock& clock, Options options) : d_(std::make_unique<Impl>(clock, options)) {}

SystemPasteboard::~SystemPasteboard() = default;

qint64 SystemPasteboard::changeCount() const {
    return d_->connection.changeCount();
}

bool SystemPasteboard::isConnected() const {
    return d_->connection.isConnected();
}

bool SystemPasteboard::wasWriteFetched(qint64 changeCount) const {
    return d_->connection.lastFetchedWrite() >= changeCount;
}

bool SystemPasteboard::ownsClipboard() const {
    return d_->connection.ownsSelection();
}

int SystemPasteboard::pendingReads() const {
    return d_->connection.pendingReads();
}

QList<QString> SystemPasteboard::types() {
    const SelectionTargets targets = d_->targets();
    if (targets.status != SelectionRead::Status::ok)
        return {};
    QList<QString> types = x11::typesForTargets(targets.names);
    // The hint conceals only with the value "secret"; other values ("accepted", ...) are not a request to skip.
    if (types.contains(PasteboardType::concealed())) {
        const PasteboardRead hint = data(PasteboardType::concealed(), 64);
        if (!hint.isOK() || hint.data.trimmed() != x11::kPasswordHintSecret)
            types.removeAll(PasteboardType::concealed());
    }
    return types;
}

PasteboardRead SystemPasteboard::data(const QString& type, qint64 maxBytes) {
    PasteboardRead result;
    const qint64 count = d_->connection.changeCount();
    const SelectionTargets targets = d_->targets();
    if (targets.status == SelectionRead::Status::failed) {
        result.status = PasteboardRead::Status::failed;
        return result;
    }
    if (targets.status != SelectionRead::Status::ok)
        return result; // no owner: absent
    for (const QByteArray& target : x11::targetsToRead(type, targets.names)) {
        if (d_->isStalled(count)) {
            result.status = PasteboardRead::Status::failed;
            return result;
        }
        const SelectionRead read = d_->connection.read(target, maxBytes);
        switch (read.status) {
        case SelectionRead::Status::ok: {
            std::optional<QByteArray> decoded = x11::decodeRead(type, target, read.data);
            if (!decoded)
                continue;
            if (decoded->size() > maxBytes) {
                result.status = PasteboardRead::Status::tooLarge;
                return result;
            }
            result.status = PasteboardRead::Status::ok;
            result.data = std::move(*decoded);
            return result;
        }
        case SelectionRead::Status::absent:
            continue; // the owner refused this target; try the next one offered for the type
        case SelectionRead::Status::tooLarge:
            result.status = PasteboardRead::Status::tooLarge;
            return result;
        case SelectionRead::Status::failed:
            if (read.timedOut)
                d_->markStalled(count);
            result.status = PasteboardRead::Status::failed;
            return result;
        }
    }
    return result;
}

std::optional<QByteArray> SystemPasteboard::data(const QString& type) {
    PasteboardRead read = data(type, d_->options.defaultMaxBytes);
    if (!read.isOK())
        return std::nullopt;
    return std::move(read.data);
}

std::optional<QString> SystemPasteboard::string(const QString& type) {
    const std::optional<QByteArray> bytes = data(type);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

qint64 SystemPasteboard::write(const QList<ClipRepresentation>& representations, const QList<QString>& markers) {
    return d_->connection.write(x11::targetsForWrite(representations, markers));
}

bool SystemPasteboard::saveToClipboardManager(double timeoutSeconds) {
    return d_->connection.saveToClipboardManager(timeoutSeconds);
}

} // namespace vimo
