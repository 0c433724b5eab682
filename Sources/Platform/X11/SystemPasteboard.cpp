#include "Platform/X11/SystemPasteboard.h"

#include "Core/Logging.h"
#include "Models/PasteboardType.h"
#include "Platform/X11/ClipboardConnection.h"
#include "Platform/X11/ClipboardTypeNames.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace vimo {

using x11::SelectionRead;
using x11::SelectionTargets;

namespace {

// A hung owner costs at most this many read timeouts per change, TARGETS included.
constexpr int kTimeoutsPerChange = 2;
// Changes read at the same time: a slow owner must not keep the copies after it waiting until they are gone.
constexpr int kChangeReaders = 4;

PasteboardRead failedRead() {
    return PasteboardRead{PasteboardRead::Status::failed, {}};
}

} // namespace

struct SystemPasteboard::Impl {
    // One change of the clipboard: what its reads have learnt about its owner and, while it is kept for capture, the
    // answers themselves. Every field is guarded by Impl::mutex.
    struct Change {
        explicit Change(qint64 c) : count(c) {}
        const qint64 count;

        std::optional<SelectionTargets> targets;
        std::optional<QList<QString>> types;
        int timeouts = 0;
        QList<QByteArray> timedOut; // never asked again: the owner did not answer them once
        bool plainTextSettled = false;

        enum class Reading { none, queued, running, done };
        Reading reading = Reading::none;
        bool keeping = false; // answers are kept for capture
        bool taken = false;   // capture has it
        bool dropped = false; // let go to stay within the bounds
        std::map<std::pair<QString, qint64>, PasteboardRead> kept;
        qint64 keptBytes = 0;
        qint64 overtakenBy = 0; // a later change, whose owner answered one of its reads or came before it was read
    };

    class ChangeView;

    Impl(Clock& clock, Options o) : options(o), connection(clock, connectionOptions(o, this)) {}

    ~Impl() {
        {
            std::unique_lock lock(mutex);
            stopping = true;
            reader = {};
            ++readerGeneration;
            changed.notify_all();
            waitForCallbacksLocked(lock);
        }
        for (std::thread& t : readers)
            t.join();
    }

    static x11::ClipboardConnection::Options connectionOptions(const Options& o, Impl* self) {
        x11::ClipboardConnection::Options c;
        c.readTimeout = o.readTimeout;
        c.aheadChanges = o.keptChanges;
        c.aheadBytes = o.keptBytes;
        c.onChange = [self](qint64 count) { self->changeSeen(count); };
        c.onLost = [self] { self->tellObserver(); };
        return c;
    }

    Options options;

    std::mutex mutex;
    std::condition_variable changed; // a change was seen, a reading ended, or the reader was replaced
    std::map<qint64, std::shared_ptr<Change>> changes;
    std::deque<qint64> unread;
    ChangeReader reader;
    quint64 readerGeneration = 0;
    int callbacksRunning = 0;
    bool stopping = false;
    std::vector<std::thread> readers;

    std::mutex observerMutex;
    std::function<void()> observer;

    // Last: its thread calls changeSeen() until it is gone.
    x11::ClipboardConnection connection;

    // --- the bookkeeping of one change

    std::shared_ptr<Change> changeLocked(qint64 count) {
        auto it = changes.find(count);
        if (it == changes.end())
            it = changes.emplace(count, std::make_shared<Change>(count)).first;
        return it->second;
    }

    std::shared_ptr<Change> current() {
        const qint64 count = connection.changeCount();
        std::lock_guard lock(mutex);
        return changeLocked(count);
    }

    void noteServed(Change& c, qint64 servedAt) {
        std::lock_guard lock(mutex);
        if (servedAt > c.count && c.overtakenBy == 0) {
            c.overtakenBy = servedAt;
            if (c.keeping)
                qCDebug(lcCapture, "Clipboard: change %lld lost: replaced by change %lld before all of it was read",
                        c.count, servedAt);
        }
    }

    SelectionTargets targets(Change& c) {
        {
            std::lock_guard lock(mutex);
            if (c.targets)
                return *c.targets;
        }
        // An owner that does not even answer TARGETS offers nothing more this change: the failure is kept.
        SelectionTargets fresh = connection.readTargets(c.count);
        noteServed(c, fresh.changeCount);
        std::lock_guard lock(mutex);
        if (!c.targets) {
            c.targets = fresh;
            if (fresh.timedOut)
                ++c.timeouts;
        }
        return *c.targets;
    }

    // An owner that lets a conversion time out keeps some flavours back on purpose or is hung: the plain text, the
    // flavour a copy can least do without, still gets the last timeout of the change; other flavours are asked only
    // while that is not at stake.
    bool mayAsk(const Change& c, const QString& type, const QByteArray& target) {
        std::lock_guard lock(mutex);
        if (c.timeouts >= kTimeoutsPerChange || c.timedOut.contains(target))
            return false;
        if (c.timeouts == 0 || type == PasteboardType::plainText() || c.plainTextSettled)
            return true;
        return !c.targets || x11::targetsToRead(PasteboardType::plainText(), c.targets->names).isEmpty();
    }

    void noteTimeout(Change& c, const QByteArray& target) {
        std::lock_guard lock(mutex);
        ++c.timeouts;
        c.timedOut.append(target);
    }

    QList<QString> types(Change& c) {
        {
            std::lock_guard lock(mutex);
            if (c.types)
                return *c.types;
        }
        const SelectionTargets offered = targets(c);
        if (offered.status != SelectionRead::Status::ok)
            return {};
        QList<QString> types = x11::typesForTargets(offered.names);
        // The hint conceals with the value "secret"; other values ("accepted", ...) are not a request to skip. A hint
        // that is listed but cannot be read (refused, unanswered, oversized) conceals too: a password manager that
        // fails to say what it meant must not get its secret stored.
        if (types.contains(PasteboardType::concealed())) {
            const PasteboardRead hint = flavour(c, PasteboardType::concealed(), 64);
            if (hint.isOK() && hint.data.trimmed() != x11::kPasswordHintSecret)
                types.removeAll(PasteboardType::concealed());
        }
        std::lock_guard lock(mutex);
        c.types = types;
        return types;
    }

    PasteboardRead flavour(Change& c, const QString& type, qint64 maxBytes) {
        PasteboardRead result = readFlavour(c, type, maxBytes);
        if (type == PasteboardType::plainText()) {
            std::lock_guard lock(mutex);
            c.plainTextSettled = true;
        }
        return result;
    }

    PasteboardRead readFlavour(Change& c, const QString& type, qint64 maxBytes) {
        PasteboardRead result;
        const SelectionTargets offered = targets(c);
        if (offered.status == SelectionRead::Status::failed)
            return failedRead();
        if (offered.status != SelectionRead::Status::ok)
            return result; // no owner: absent
        for (const QByteArray& target : x11::targetsToRead(type, offered.names)) {
            if (!mayAsk(c, type, target))
                return failedRead();
            const SelectionRead read = connection.read(c.count, target, maxBytes);
            noteServed(c, read.changeCount);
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
                    noteTimeout(c, target);
                return failedRead();
            }
        }
        return result;
    }

    // --- changes read as they come

    // On the connection's thread: queue the change for a reader, then wake the observer. Never waits for capture.
    void changeSeen(qint64 count) {
        {
            std::lock_guard lock(mutex);
            // What earlier changes learnt is of no use any more, unless they wait for capture.
            for (auto it = changes.begin(); it != changes.end() && it->first < count;)
                it = it->second->keeping && !it->second->taken ? std::next(it) : changes.erase(it);
            if (reader) {
                const std::shared_ptr<Change> c = changeLocked(count);
                c->keeping = true;
                c->reading = Change::Reading::queued;
                unread.push_back(count);
                enforceBoundsLocked();
                changed.notify_all();
            }
        }
        tellObserver();
    }

    void tellObserver() {
        std::lock_guard lock(observerMutex);
        if (observer)
            observer();
    }

    void readChanges();

    // A reader being replaced may wait on an owner that never answers (or on a clock no one moves): its reads are
    // answered as failed, and its views ask nothing more, until it has returned.
    void waitForCallbacksLocked(std::unique_lock<std::mutex>& lock) {
        while (callbacksRunning > 0) {
            lock.unlock();
            connection.abandonReads();
            lock.lock();
            changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return callbacksRunning == 0; });
        }
    }

    // Oldest first, never the newest nor one capture has: what waits for capture stays within its bounds.
    void enforceBoundsLocked() {
        qint64 bytes = 0;
        int waiting = 0;
        for (const auto& [count, c] : changes) {
            if (!c->keeping || c->dropped)
                continue;
            bytes += c->keptBytes;
            if (!c->taken)
                ++waiting;
        }
        const qint64 newest = changes.empty() ? 0 : changes.rbegin()->first;
        for (const auto& [count, c] : changes) {
            if (bytes <= options.keptBytes && waiting <= options.keptChanges)
                return;
            if (!c->keeping || c->dropped || c->taken || count == newest)
                continue;
            bytes -= c->keptBytes;
            --waiting;
            // A change that was read and kept nothing (skipped, or seen while paused) loses nothing.
            if (c->keptBytes > 0 || c->reading != Change::Reading::done)
                qCWarning(lcCapture,
                          "Clipboard: change %lld dropped before capture: more copies wait than %d or %lld MiB", count,
                          options.keptChanges, options.keptBytes / (1024 * 1024));
            c->dropped = true;
            c->kept.clear();
            c->keptBytes = 0;
        }
    }

    std::shared_ptr<PasteboardReading> take(qint64 count);
};

// One change as capture (or its reader) sees it: answers kept from earlier reads of it; anything else read now, for
// this change only.
class SystemPasteboard::Impl::ChangeView final : public PasteboardReading {
public:
    ChangeView(Impl& d, std::shared_ptr<Change> c, quint64 generation, bool forCapture)
        : d_(d), c_(std::move(c)), generation_(generation), forCapture_(forCapture) {}

    ~ChangeView() override {
        if (!forCapture_)
            return;
        std::lock_guard lock(d_.mutex);
        c_->kept.clear();
        c_->keptBytes = 0;
        c_->keeping = false;
    }

    qint64 changeCount() const override {
        std::lock_guard lock(d_.mutex);
        return lostLocked() ? lostToLocked() : c_->count;
    }

    QList<QString> types() override {
        {
            std::lock_guard lock(d_.mutex);
            if (c_->types || lostLocked() || !currentLocked())
                return c_->types.value_or(QList<QString>{});
        }
        return d_.types(*c_);
    }

    PasteboardRead data(const QString& type, qint64 maxBytes) override {
        const std::pair<QString, qint64> key(type, maxBytes);
        {
            std::lock_guard lock(d_.mutex);
            if (const auto it = c_->kept.find(key); it != c_->kept.end())
                return it->second;
            if (lostLocked() || !currentLocked())
                return failedRead();
        }
        PasteboardRead read = d_.flavour(*c_, type, maxBytes);
        std::lock_guard lock(d_.mutex);
        if (lostLocked())
            return failedRead(); // some of it may be a later copy's
        if (c_->keeping && !forCapture_) {
            c_->keptBytes += read.data.size();
            c_->kept.emplace(key, read);
            d_.enforceBoundsLocked();
            if (c_->dropped)
                return failedRead();
        }
        return read;
    }

    std::optional<QByteArray> data(const QString& type) override {
        PasteboardRead read = data(type, d_.options.defaultMaxBytes);
        if (!read.isOK())
            return std::nullopt;
        return std::move(read.data);
    }

    std::optional<QString> string(const QString& type) override {
        const std::optional<QByteArray> bytes = data(type);
        if (!bytes)
            return std::nullopt;
        return QString::fromUtf8(*bytes);
    }

private:
    bool lostLocked() const { return c_->overtakenBy != 0 || c_->dropped; }
    qint64 lostToLocked() const {
        return c_->overtakenBy != 0 ? c_->overtakenBy : std::max(d_.connection.changeCount(), c_->count + 1);
    }
    // Once the reader has been replaced (at shutdown), neither it nor a capture asks anything more.
    bool currentLocked() const { return generation_ == d_.readerGeneration && !d_.stopping; }

    Impl& d_;
    std::shared_ptr<Change> c_;
    quint64 generation_;
    bool forCapture_;
};

void SystemPasteboard::Impl::readChanges() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return stopping || !unread.empty(); });
        if (stopping)
            return;
        const qint64 count = unread.front();
        unread.pop_front();
        const auto it = changes.find(count);
        if (it == changes.end())
            continue;
        const std::shared_ptr<Change> c = it->second;
        if (c->reading != Change::Reading::queued)
            continue;
        // Also when it has been replaced already: what was asked of it in time is still there to read.
        if (c->dropped || !reader) {
            c->reading = Change::Reading::done;
            changed.notify_all();
            continue;
        }
        c->reading = Change::Reading::running;
        const ChangeReader read = reader;
        const quint64 generation = readerGeneration;
        ++callbacksRunning;
        lock.unlock();
        {
            ChangeView view(*this, c, generation, false);
            read(count, view);
        }
        lock.lock();
        --callbacksRunning;
        c->reading = Change::Reading::done;
        changed.notify_all();
    }
}

std::shared_ptr<PasteboardReading> SystemPasteboard::Impl::take(qint64 count) {
    std::unique_lock lock(mutex);
    if (!reader)
        return nullptr;
    std::shared_ptr<Change> c;
    if (const auto it = changes.find(count); it != changes.end()) {
        c = it->second;
    } else {
        // Seen before the reader came, or let go already: only the clipboard as it stands can still be read.
        const qint64 now = connection.changeCount();
        c = now == count ? changeLocked(count) : std::make_shared<Change>(count);
        if (now != count)
            c->overtakenBy = std::max(now, count + 1);
    }
    changed.wait(lock, [&] { return c->reading == Change::Reading::none || c->reading == Change::Reading::done; });
    c->keeping = !c->dropped;
    c->taken = true;
    // Capture goes in order: changes before this one are never asked for.
    for (auto it = changes.begin(); it != changes.end() && it->first < count;) {
        it->second->dropped = true;
        it->second->kept.clear();
        it = changes.erase(it);
    }
    return std::make_shared<ChangeView>(*this, c, readerGeneration, true);
}

SystemPasteboard::SystemPasteboard(Clock& clock) : SystemPasteboard(clock, Options{}) {}

SystemPasteboard::SystemPasteboard(Clock& clock, Options options) : d_(std::make_unique<Impl>(clock, options)) {}

SystemPasteboard::~SystemPasteboard() = default;

bool SystemPasteboard::announcesChanges() const {
    return d_->connection.isConnected();
}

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
    return d_->types(*d_->current());
}

PasteboardRead SystemPasteboard::data(const QString& type, qint64 maxBytes) {
    return d_->flavour(*d_->current(), type, maxBytes);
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

void SystemPasteboard::setChangeObserver(std::function<void()> observer) {
    std::lock_guard lock(d_->observerMutex);
    d_->observer = std::move(observer);
}

void SystemPasteboard::setChangeReader(ChangeReader reader) {
    std::unique_lock lock(d_->mutex);
    d_->reader = std::move(reader);
    ++d_->readerGeneration;
    if (!d_->reader) {
        d_->unread.clear();
        for (auto& [count, c] : d_->changes) {
            if (c->reading == Impl::Change::Reading::queued)
                c->reading = Impl::Change::Reading::done;
            if (!c->taken) {
                c->keeping = false;
                c->kept.clear();
                c->keptBytes = 0;
            }
        }
        d_->changed.notify_all();
        d_->waitForCallbacksLocked(lock);
        return;
    }
    while (d_->readers.size() < kChangeReaders)
        d_->readers.emplace_back([d = d_.get()] { d->readChanges(); });
}

void SystemPasteboard::setReadAhead(ReadAhead readAhead) {
    x11::ClipboardConnection::ReadAhead ahead;
    ahead.allowed = std::move(readAhead.allowed);
    if (readAhead.first) {
        // The reader's first flavour, named in the engine's types, goes out as the best target offered for it.
        ahead.first = [first = std::move(readAhead.first)](
                          const QList<QByteArray>& names) -> std::optional<std::pair<QByteArray, qint64>> {
            const std::optional<std::pair<QString, qint64>> wanted = first(x11::typesForTargets(names));
            if (!wanted)
                return std::nullopt;
            const QList<QByteArray> targets = x11::targetsToRead(wanted->first, names);
            if (targets.isEmpty())
                return std::nullopt;
            return std::pair(targets.first(), wanted->second);
        };
    }
    d_->connection.setReadAhead(std::move(ahead));
}

std::shared_ptr<PasteboardReading> SystemPasteboard::change(qint64 changeCount) {
    return d_->take(changeCount);
}

bool SystemPasteboard::saveToClipboardManager(double timeoutSeconds) {
    return d_->connection.saveToClipboardManager(timeoutSeconds);
}

} // namespace vimo
