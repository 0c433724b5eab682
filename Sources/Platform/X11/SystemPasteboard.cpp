#include "Platform/X11/SystemPasteboard.h"

#include "Models/PasteboardType.h"
#include "Platform/X11/ClipboardConnection.h"
#include "Platform/X11/ClipboardTypeNames.h"

#include <mutex>

namespace vimo {

using x11::SelectionRead;
using x11::SelectionTargets;

// A hung owner costs at most this many read timeouts per change, TARGETS included.
constexpr int kTimeoutsPerChange = 2;

struct SystemPasteboard::Impl {
    Impl(Clock& clock, Options o) : options(o), connection(clock, connectionOptions(o)) {}

    static x11::ClipboardConnection::Options connectionOptions(const Options& o) {
        x11::ClipboardConnection::Options c;
        c.readTimeout = o.readTimeout;
        return c;
    }

    // What the reads of one change have learnt about its owner; forgotten when the clipboard changes.
    struct Change {
        qint64 count = -1;
        std::optional<SelectionTargets> targets;
        std::optional<QList<QString>> types;
        int timeouts = 0;
        QList<QByteArray> timedOut; // never asked again: the owner did not answer them once
        bool plainTextSettled = false;
    };

    Options options;
    x11::ClipboardConnection connection;

    std::mutex mutex;
    Change change;

    // The bookkeeping of `count`, or null when that change is already over.
    Change* changeLocked(qint64 count) {
        if (count > change.count) {
            change = Change{};
            change.count = count;
        }
        return count == change.count ? &change : nullptr;
    }

    SelectionTargets targets(qint64 count) {
        {
            std::lock_guard lock(mutex);
            if (Change* c = changeLocked(count); c && c->targets)
                return *c->targets;
        }
        // An owner that does not even answer TARGETS offers nothing more this change: the failure is kept.
        SelectionTargets fresh = connection.readTargets();
        std::lock_guard lock(mutex);
        if (Change* c = changeLocked(count)) {
            c->targets = fresh;
            if (fresh.timedOut)
                ++c->timeouts;
        }
        return fresh;
    }

    // An owner that lets a conversion time out keeps some flavours back on purpose or is hung: the plain text, the
    // flavour a copy can least do without, still gets the last timeout of the change; other flavours are asked only
    // while that is not at stake.
    bool mayAsk(qint64 count, const QString& type, const QByteArray& target) {
        std::lock_guard lock(mutex);
        const Change* c = changeLocked(count);
        if (!c || c->timeouts >= kTimeoutsPerChange || c->timedOut.contains(target))
            return false;
        if (c->timeouts == 0 || type == PasteboardType::plainText() || c->plainTextSettled)
            return true;
        return !c->targets || x11::targetsToRead(PasteboardType::plainText(), c->targets->names).isEmpty();
    }

    void noteTimeout(qint64 count, const QByteArray& target) {
        std::lock_guard lock(mutex);
        if (Change* c = changeLocked(count)) {
            ++c->timeouts;
            c->timedOut.append(target);
        }
    }

    void notePlainTextSettled(qint64 count) {
        std::lock_guard lock(mutex);
        if (Change* c = changeLocked(count))
            c->plainTextSettled = true;
    }

    std::optional<QList<QString>> cachedTypes(qint64 count) {
        std::lock_guard lock(mutex);
        const Change* c = changeLocked(count);
        return c ? c->types : std::nullopt;
    }

    void cacheTypes(qint64 count, const QList<QString>& types) {
        std::lock_guard lock(mutex);
        if (Change* c = changeLocked(count))
            c->types = types;
    }

    PasteboardRead readFlavour(qint64 count, const QString& type, qint64 maxBytes) {
        PasteboardRead result;
        const SelectionTargets offered = targets(count);
        if (offered.status == SelectionRead::Status::failed) {
            result.status = PasteboardRead::Status::failed;
            return result;
        }
        if (offered.status != SelectionRead::Status::ok)
            return result; // no owner: absent
        for (const QByteArray& target : x11::targetsToRead(type, offered.names)) {
            if (!mayAsk(count, type, target)) {
                result.status = PasteboardRead::Status::failed;
                return result;
            }
            const SelectionRead read = connection.read(target, maxBytes);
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
                    noteTimeout(count, target);
                result.status = PasteboardRead::Status::failed;
                return result;
            }
        }
        return result;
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
    const qint64 count = d_->connection.changeCount();
    if (std::optional<QList<QString>> cached = d_->cachedTypes(count))
        return *cached;
    const SelectionTargets targets = d_->targets(count);
    if (targets.status != SelectionRead::Status::ok)
        return {};
    QList<QString> types = x11::typesForTargets(targets.names);
    // The hint conceals with the value "secret"; other values ("accepted", ...) are not a request to skip. A hint
    // that is listed but cannot be read (refused, unanswered, oversized) conceals too: a password manager that
    // fails to say what it meant must not get its secret stored.
    if (types.contains(PasteboardType::concealed())) {
        const PasteboardRead hint = data(PasteboardType::concealed(), 64);
        if (hint.isOK() && hint.data.trimmed() != x11::kPasswordHintSecret)
            types.removeAll(PasteboardType::concealed());
    }
    d_->cacheTypes(count, types);
    return types;
}

PasteboardRead SystemPasteboard::data(const QString& type, qint64 maxBytes) {
    const qint64 count = d_->connection.changeCount();
    PasteboardRead result = d_->readFlavour(count, type, maxBytes);
    if (type == PasteboardType::plainText())
        d_->notePlainTextSettled(count);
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
