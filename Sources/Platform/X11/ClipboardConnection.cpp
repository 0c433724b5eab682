/*
 * Reads, watches and owns one X selection on a dedicated thread, behind calls that block their
 * caller. A public operation is posted as a command to the loop, and its caller waits on a future
 * that is fulfilled at once or by a later X event, a deadline or shutdown. Foreign contents arrive
 * through a private window, whole or by INCR; while we own the selection, reads are answered from
 * memory and other clients are served from the same list. Each foreign ownership change and each
 * successful write raises the change count, which ties an answer to the clipboard state it came
 * from.
 */
#include "Platform/X11/ClipboardConnection.h"

#include "Core/Logging.h"
#include "Platform/X11/IncrAssembler.h"
#include "Platform/X11/XConnection.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/xfixes.h>

namespace vimo::x11 {

namespace {

constexpr int kMaxTargets = 4096; // a bogus TARGETS reply is cut here
// An atom takes 4 bytes in the reply, so the cap is 16384 bytes. A list of 4097 atoms is 16388
// bytes long, comes back from startRead as tooLarge, and startTargets reports it as failed.
constexpr qint64 kTargetsCap = 4 * kMaxTargets;
constexpr int kIdleWakeMs = 50; // how often a busy loop looks at the (possibly manual) clock

// The loops alive right now, for the stop at exit (below the class). Never destroyed: it is used during exit.
struct LiveLoops {
    // The exit handler holds this while it stops the loops, so a destructor on another thread
    // waits at its erase and cannot free a loop the handler is still working on.
    std::mutex mutex;
    std::set<ClipboardConnection::Loop*> loops;
};
LiveLoops& liveLoops() {
    static auto* live = new LiveLoops;
    return *live;
}
void stopLiveLoopsAtExit();

} // namespace

class ClipboardConnection::Loop {
public:
    Loop(Clock& clock, Options options) : clock_(clock), opt_(std::move(options)) {
        // Without a connection no thread is started and running_ stays false: post then answers
        // each command with false on the spot, and callers get their fallback value instead of
        // waiting.
        if (!connect())
            return;
        // Non-blocking, so that neither a wake nor the loop's read of the counter can hang.
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // Set before the thread exists. A command posted right after construction is then queued,
        // and the thread's own reset of the flag when it ends cannot be overwritten from here.
        running_ = true;
        thread_ = std::thread([this] { run(); });
        // Qt's xcb plugin ends the process with exit() when the X server goes away, and exit() destroys static
        // objects (the shared clock among them) while this thread may still be using them. A handler stops every
        // loop first; registered after the clock we were given was made, it runs before that clock is destroyed.
        static std::once_flag registered;
        std::call_once(registered, [] { std::atexit(stopLiveLoopsAtExit); });
        std::lock_guard lock(liveLoops().mutex);
        liveLoops().loops.insert(this);
    }

    ~Loop() {
        {
            // Leave the set first: once this lock is released, the exit handler can no longer
            // reach a loop that is being destroyed.
            std::lock_guard lock(liveLoops().mutex);
            liveLoops().loops.erase(this);
        }
        stop();
        // Only after the join in stop(), because run() polls this descriptor until it ends.
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
    }

    // Ends the thread; whatever is in flight or still posted is answered as failed. Idempotent.
    void stop() {
        {
            std::lock_guard lock(commandsMutex_);
            stopping_ = true;
        }
        wake();
        // A thread cannot join itself, and std::thread reports the attempt as an error. That case
        // arises if a callback on the loop thread ends the process and so comes here through the
        // exit handler. After a first join the thread is no longer joinable, which makes a second
        // stop() harmless.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
            thread_.join();
    }

    // A command runs on the loop with true, or with false when the loop is gone, so every caller gets an answer.
    using Command = std::function<void(bool alive)>;

    // The flags are tested under the same lock that run() takes to clear running_. So a command
    // either gets into the queue before the last runCommands(false) empties it, or is refused
    // here; none is left behind unanswered. A refused command runs on the calling thread, after
    // the lock is released, so it may itself post.
    void post(Command command) {
        {
            std::lock_guard lock(commandsMutex_);
            if (running_ && !stopping_) {
                commands_.push_back(std::move(command));
                wake();
                return;
            }
        }
        command(false);
    }

    // Blocks until `start` has passed a value to its callback. That callback has to run exactly
    // once, since a second set_value throws. Never use this on the loop thread while the loop is
    // running: it would wait for a command that only the waiting thread could execute.
    template <class R> R call(std::function<void(std::function<void(R)>)> start, R whenDead) {
        // Shared because std::function needs a copyable callable, while a std::promise can only be
        // moved.
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> future = promise->get_future();
        post([promise, start = std::move(start), whenDead](bool alive) {
            if (!alive) {
                promise->set_value(whenDead);
                return;
            }
            start([promise](R value) { promise->set_value(std::move(value)); });
        });
        return future.get();
    }

    // --- state read from any thread
    std::atomic<qint64> changeCount{0};
    // Mirrors whether owned_ holds a value, for threads that may not look at owned_ itself; the
    // two have to be changed together.
    std::atomic<bool> owns{false};
    std::atomic<int> pendingReadCount{0};
    std::atomic<int> transferCount{0};
    // The change count of the last of our writes whose content (not just its target list) a requestor fetched.
    std::atomic<qint64> lastFetchedWrite{-1};
    // The flag falls before the pending operations are failed at the end of run(), so a caller
    // released by that failure already sees the connection as down.
    bool connected() const { return c_ != nullptr && connectedFlag_.load(); }

    // --- loop-side operations (called only on the loop thread)
    void startRead(const QByteArray& targetName, qint64 maxBytes, std::function<void(SelectionRead)> done);
    void startTargets(std::function<void(SelectionTargets)> done);
    void targetsOf(qint64 count, std::function<void(SelectionTargets)> done);
    void readOf(qint64 count, const QByteArray& target, qint64 maxBytes, std::function<void(SelectionRead)> done);
    // Written by a command from setReadAhead and called from handleEvent and askAhead, all on the
    // loop thread, which is why it needs no lock.
    ReadAhead readAhead; // loop thread only
    void startWrite(QList<ServedTarget> targets, std::function<void(qint64)> done);
    void startSave(double timeout, std::function<void(bool)> done);
    void failReads(bool timedOut, std::optional<qint64> servedAt = std::nullopt);

private:
    struct Read {
        xcb_window_t window = 0;
        qint64 maxBytes = 0;
        double deadline = 0;
        // Stays -1 until the PropertyNotify for orderProperty_ comes back; finishRead then has
        // only the current count to fall back on.
        qint64 servedCount = -1;           // the change in force when the server handed the request on
        std::optional<IncrAssembler> incr; // set once the owner answered INCR
        std::function<void(SelectionRead)> done;
    };
    // One outgoing INCR transfer. It has its own handle on the data, so it runs to its end even
    // when owned_ is replaced or reset in the meantime.
    struct Transfer {
        xcb_window_t requestor = 0;
        xcb_atom_t property = 0;
        xcb_atom_t type = 0;
        QByteArray data;
        // Bytes already sent. Once it equals the data size, the next chunk is empty and closes the
        // transfer.
        qsizetype offset = 0;
        double deadline = 0;
    };
    struct Owned {
        QList<ServedTarget> targets;
        // Server time at which we took the selection. Requests and SelectionClear events with an
        // earlier time concern a previous ownership and are turned away by comparing with it.
        xcb_timestamp_t time = 0;
        qint64 changeCount = 0;
    };
    // Content that waits for a server timestamp. Each entry matches one append to stampProperty_,
    // so the notices that come back are paired with entries in queue order.
    struct PendingWrite {
        QList<ServedTarget> targets;
        std::function<void(qint64)> done;
    };
    struct PendingSave {
        double deadline = 0;
        std::function<void(bool)> done;
    };

    bool connect();
    void run();
    void wake() {
        if (wakeFd_ >= 0) {
            const uint64_t one = 1;
            // The result can be ignored: a non-blocking eventfd refuses the write only when its
            // counter is full, and then it is readable anyway and the loop wakes.
            [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
        }
    }
    void runCommands(bool alive);
    void handleEvent(xcb_generic_event_t* event);
    void handleSelectionNotify(const xcb_selection_notify_event_t* ev);
    void handlePropertyNotify(const xcb_property_notify_event_t* ev);
    void handleSelectionRequest(const xcb_selection_request_event_t* ev);
    void handleSelectionClear(const xcb_selection_clear_event_t* ev);
    void checkDeadlines();
    int pollTimeoutMs() const;
    void failEverything();

    void finishRead(xcb_window_t window, SelectionRead result);
    void fetchReadProperty(Read& read);
    void fetchIncrChunk(Read& read);

    bool serve(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, bool allowMultiple);
    void sendChunk(Transfer& transfer);
    void dropTransfersOf(xcb_window_t requestor);
    void localRead(const QByteArray& target, qint64 maxBytes, const std::function<void(SelectionRead)>& done);

    xcb_atom_t atom(const QByteArray& name);
    QList<QByteArray> atomNames(const QList<xcb_atom_t>& atoms);
    // onChange runs on the loop thread, after the new count is visible to others. A blocking
    // public call on this connection from inside it would wait for the very thread it occupies.
    qint64 bump() {
        const qint64 count = ++changeCount;
        if (opt_.onChange)
            opt_.onChange(count);
        return count;
    }

    // Held by reference and consulted by the loop thread for every deadline, so the clock has to
    // outlive the loop.
    Clock& clock_;
    Options opt_;
    XConnection c_;
    xcb_window_t root_ = 0;
    xcb_window_t owner_ = 0;
    uint8_t xfixesEvent_ = 0;
    qsizetype chunk_ = 0;
    std::atomic<bool> connectedFlag_{false};

    xcb_atom_t selection_ = 0, targets_ = 0, timestamp_ = 0, multiple_ = 0, incr_ = 0, atomPair_ = 0;
    xcb_atom_t manager_ = 0, saveTargets_ = 0, readProperty_ = 0, stampProperty_ = 0, saveProperty_ = 0;
    xcb_atom_t orderProperty_ = 0;
    // Both directions of the same cache. An atom keeps its name for as long as our connection is
    // open, so entries need no expiry.
    QHash<QByteArray, xcb_atom_t> atomByName_;
    QHash<xcb_atom_t, QByteArray> nameByAtom_;

    std::optional<Owned> owned_;
    std::deque<PendingWrite> pendingWrites_;
    std::map<xcb_window_t, Read> reads_;
    std::list<Transfer> transfers_;
    std::optional<PendingSave> save_;
    // What was asked of a change the moment it was seen, by change count, within the bounds of the options; a
    // read's data only until it has been taken.
    template <class R> struct Asked {
        std::optional<R> result;
        std::vector<std::function<void(R)>> waiting;
        // The result is stored and the waiting list emptied before the first callback runs. A
        // callback that comes back to this entry finds the answer and does not alter the list
        // being walked.
        void answer(R value) {
            result = value;
            for (auto& done : std::exchange(waiting, {}))
                done(value);
        }
    };
    // The reads are keyed by target and byte limit together, because the limit decides between
    // data and tooLarge: an answer obtained with one limit is not handed to a reader who names
    // another.
    struct Ahead {
        Asked<SelectionTargets> targets;
        std::map<std::pair<QByteArray, qint64>, Asked<SelectionRead>> reads;
    };
    // Ordered by change count, so begin() is the oldest change; trimAhead relies on that.
    std::map<qint64, Ahead> ahead_;
    void askAhead(qint64 count);
    void trimAhead();

    int wakeFd_ = -1;
    std::thread thread_;
    std::mutex commandsMutex_;
    std::deque<Command> commands_;
    // This flag and the next are guarded by commandsMutex_ once the thread has been started.
    bool running_ = false;
    bool stopping_ = false;
};

namespace {

// Stops the loops without destroying them, as they still belong to their connections. A destructor
// that runs later calls stop() again and finds nothing left to join.
void stopLiveLoopsAtExit() {
    std::lock_guard lock(liveLoops().mutex);
    for (ClipboardConnection::Loop* loop : liveLoops().loops)
        loop->stop();
}

} // namespace

bool ClipboardConnection::Loop::connect() {
    if (!c_.connect()) {
        qCWarning(lcCapture) << "Clipboard: cannot connect to the X display";
        return false;
    }
    if (!c_.root()) {
        c_.disconnect();
        return false;
    }
    root_ = c_.root();

    const xcb_query_extension_reply_t* ext = c_.extension(&xcb_xfixes_id);
    if (!ext) {
        qCWarning(lcCapture) << "Clipboard: the X server lacks XFIXES; clipboard changes cannot be seen";
        c_.disconnect();
        return false;
    }
    // The server hands out extension event numbers at run time, so handleEvent adds this base to
    // the XFIXES constant to recognise the notices.
    xfixesEvent_ = ext->first_event;
    // XFIXES expects a client to announce the version it speaks before it uses the extension's
    // other requests.
    Reply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));

    selection_ = atom(opt_.selection);
    targets_ = atom("TARGETS");
    timestamp_ = atom("TIMESTAMP");
    multiple_ = atom("MULTIPLE");
    incr_ = atom("INCR");
    atomPair_ = atom("ATOM_PAIR");
    manager_ = atom("CLIPBOARD_MANAGER");
    saveTargets_ = atom("SAVE_TARGETS");
    // Property names of our own. readProperty_ and orderProperty_ are set on the window of each
    // read, stampProperty_ and saveProperty_ on owner_, so the two groups cannot collide.
    readProperty_ = atom("VIMO_SELECTION");
    stampProperty_ = atom("VIMO_TIMESTAMP");
    saveProperty_ = atom("VIMO_SAVE_TARGETS");
    orderProperty_ = atom("VIMO_ORDER");

    // A window that is never mapped: it holds the selection and receives our timestamp notices,
    // for which it needs the property-change mask. The values must follow the bit order of the
    // mask, override-redirect first and the event mask second.
    owner_ = xcb_generate_id(c_);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, owner_, root_, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // The last two kinds report that the owner's window or client went away. The selection then
    // has no owner, which handleEvent counts as a change like any other.
    xcb_xfixes_select_selection_input(c_, owner_, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);

    // Without BIG-REQUESTS this is 256 KiB; every property we set must fit in one request.
    const qsizetype maxRequestBytes = qsizetype(xcb_get_maximum_request_length(c_)) * 4;
    // The request length is in units of 4 bytes, and 4096 bytes are kept back for the request's
    // own header. With a limit of 65535 units, 262140 bytes, a wish for 1 MiB becomes 258044 and a
    // wish for 1000 becomes 4096. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp requires.
    chunk_ = std::clamp<qsizetype>(opt_.incrChunk, 4096, std::max<qsizetype>(4096, maxRequestBytes - 4096));
    xcb_flush(c_);
    if (!c_.isConnected()) {
        c_.disconnect();
        return false;
    }
    connectedFlag_ = true;
    return true;
}

xcb_atom_t ClipboardConnection::Loop::atom(const QByteArray& name) {
    if (auto it = atomByName_.constFind(name); it != atomByName_.constEnd())
        return *it;
    const xcb_atom_t interned = c_.atom(name);
    // A failure is not cached, so the next call for this name asks the server again.
    if (interned == XCB_ATOM_NONE)
        return XCB_ATOM_NONE;
    atomByName_.insert(name, interned);
    nameByAtom_.insert(interned, name);
    return interned;
}

// Keeps the order of the input but drops repeats, XCB_ATOM_NONE and atoms the server does not
// know. The result can therefore be shorter than the input or empty, and its indexes do not match;
// callers with a single atom use value(0) for that reason.
QList<QByteArray> ClipboardConnection::Loop::atomNames(const QList<xcb_atom_t>& atoms) {
    // Ask for all unknown names at once, then collect: one round trip however long the list.
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> cookies;
    for (xcb_atom_t a : atoms)
        if (a != XCB_ATOM_NONE && !nameByAtom_.contains(a) &&
            std::none_of(cookies.begin(), cookies.end(), [a](const auto& p) { return p.first == a; }))
            cookies.emplace_back(a, xcb_get_atom_name(c_, a));
    for (auto& [a, cookie] : cookies) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c_, cookie, &error));
        std::free(error);
        if (!reply)
            continue; // a bogus atom in a hostile TARGETS list
        const QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        nameByAtom_.insert(a, name);
        atomByName_.insert(name, a);
    }
    QList<QByteArray> names;
    for (xcb_atom_t a : atoms)
        if (auto it = nameByAtom_.constFind(a); it != nameByAtom_.constEnd() && !names.contains(*it))
            names.append(*it);
    return names;
}

void ClipboardConnection::Loop::run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    bool broke = false;
    for (;;) {
        bool stop;
        {
            std::lock_guard lock(commandsMutex_);
            stop = stopping_;
        }
        if (stop)
            break;
        runCommands(true);
        checkDeadlines();
        // Drain until nothing is left. A wait for a reply, in a command or a handler, can pull
        // events off the socket into xcb's own queue, where poll() would not see them, and the
        // loop would sleep on unhandled work.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            handleEvent(event);
            std::free(event);
        }
        // Requests are only buffered until now. Without the flush the server might not see them
        // while we sleep waiting for their answers.
        xcb_flush(c_);
        if (xcb_connection_has_error(c_)) {
            qCWarning(lcCapture) << "Clipboard: the X connection broke";
            broke = true;
            break;
        }
        // Cleared by hand because an interrupted poll() returns without writing them, and the old
        // value would look like a fresh wake.
        fds[0].revents = fds[1].revents = 0;
        ::poll(fds, 2, pollTimeoutMs());
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // One read sets the counter back to 0, however many wakes it gathered. It happens
            // before the queue is swapped on the next turn, so a command posted in between either
            // is in that batch or leaves the descriptor readable again.
            [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
        }
    }
    connectedFlag_ = false;
    {
        // From here on post() refuses commands itself. Only then are the operations in flight
        // failed and the commands already queued answered with false; in the other order, one
        // posted in between would stay in the queue for good.
        std::lock_guard lock(commandsMutex_);
        running_ = false;
    }
    failEverything();
    runCommands(false);
    // Told only about a broken connection, not about an ordinary stop, and as the last step, when
    // the waiting callers have had their answers.
    if (broke && opt_.onLost)
        opt_.onLost();
}

void ClipboardConnection::Loop::runCommands(bool alive) {
    std::deque<Command> batch;
    {
        std::lock_guard lock(commandsMutex_);
        // The batch runs without the lock, so a command may post another one. That one lands in
        // the emptied queue and runs on the next turn, which its wake brings about.
        batch.swap(commands_);
    }
    for (Command& command : batch)
        command(alive);
}

int ClipboardConnection::Loop::pollTimeoutMs() const {
    // Nothing has a deadline, so sleep until the X socket or the wake descriptor becomes readable.
    if (reads_.empty() && transfers_.empty() && !save_)
        return -1;
    // Deadlines live on the injected clock; a manual clock in tests moves without waking us, so look often.
    double earliest = 1e9;
    for (const auto& [w, r] : reads_)
        earliest = std::min(earliest, r.deadline);
    for (const Transfer& t : transfers_)
        earliest = std::min(earliest, t.deadline);
    if (save_)
        earliest = std::min(earliest, save_->deadline);
    const double ms = (earliest - clock_.now()) * 1000.0;
    // Rounded up so that a remainder of 0.3 ms waits 1 ms instead of spinning at 0. A deadline 2 s
    // away gives 50, one already past gives 0.
    return int(std::clamp(std::ceil(ms), 0.0, double(kIdleWakeMs)));
}

// With `servedAt`, only reads whose request reached the owner during that change are failed; one
// that still has servedCount -1 does not match and stays pending. The windows are collected first
// because finishRead erases from reads_ and runs callbacks that may start new reads.
void ClipboardConnection::Loop::failReads(bool timedOut, std::optional<qint64> servedAt) {
    std::vector<xcb_window_t> windows;
    for (const auto& [w, r] : reads_)
        if (!servedAt || r.servedCount == *servedAt)
            windows.push_back(w);
    for (xcb_window_t w : windows) {
        SelectionRead failed;
        failed.status = SelectionRead::Status::failed;
        failed.timedOut = timedOut;
        finishRead(w, failed);
    }
}

void ClipboardConnection::Loop::failEverything() {
    failReads(false);
    // A write that did not happen is answered with the current count, the same answer a refused
    // selection gives.
    for (PendingWrite& w : pendingWrites_)
        w.done(changeCount.load());
    pendingWrites_.clear();
    transfers_.clear();
    transferCount = 0;
    if (save_) {
        auto done = std::move(save_->done);
        save_.reset();
        done(false);
    }
    owned_.reset();
    owns = false;
}

void ClipboardConnection::Loop::checkDeadlines() {
    const double now = clock_.now();
    std::vector<xcb_window_t> expired;
    for (const auto& [w, r] : reads_)
        if (r.deadline <= now)
            expired.push_back(w);
    for (xcb_window_t w : expired) {
        qCWarning(lcCapture) << "Clipboard: the owner did not answer in time; giving up on this read";
        SelectionRead failed;
        failed.status = SelectionRead::Status::failed;
        failed.timedOut = true;
        finishRead(w, failed);
    }
    for (auto it = transfers_.begin(); it != transfers_.end();) {
        if (it->deadline <= now) {
            const xcb_window_t requestor = it->requestor;
            it = transfers_.erase(it);
            dropTransfersOf(requestor);
        } else {
            ++it;
        }
    }
    transferCount = int(transfers_.size());
    if (save_ && save_->deadline <= now) {
        // Take the callback out and clear the slot before calling it: a callback that starts
        // another save would otherwise be refused because save_ is still set.
        auto done = std::move(save_->done);
        save_.reset();
        done(false);
    }
}

void ClipboardConnection::Loop::handleEvent(xcb_generic_event_t* event) {
    // The top bit marks events sent by another client. Selection owners send their SelectionNotify
    // that way, so it arrives as 159 and must be reduced to 31 to match.
    const uint8_t type = event->response_type & 0x7f;
    if (type == 0)
        return; // an error, e.g. a requestor window that vanished mid-transfer
    if (type == uint8_t(xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY)) {
        auto* ev = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        // Our own writes counted themselves already.
        if (ev->selection == selection_ && ev->owner != owner_) {
            // Someone else owns it now, whether or not their SelectionClear reached us yet: never answer a read
            // of the new clipboard with our old contents.
            owned_.reset();
            owns = false;
            // Reads handed to the departed owner carry the count from before this notice. If the
            // count goes from 7 to 8 because the client closed, the reads served at 7 are the ones
            // that fail.
            const qint64 before = changeCount.load();
            const qint64 count = bump();
            // An owner whose client is gone answers nothing more: what it was asked fails now, not at the timeout.
            if (ev->subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_CLIENT_CLOSE)
                failReads(false, before);
            else if (readAhead.allowed && readAhead.allowed())
                askAhead(count);
        }
        return;
    }
    switch (type) {
    case XCB_SELECTION_NOTIFY:
        handleSelectionNotify(reinterpret_cast<xcb_selection_notify_event_t*>(event));
        break;
    case XCB_PROPERTY_NOTIFY:
        handlePropertyNotify(reinterpret_cast<xcb_property_notify_event_t*>(event));
        break;
    case XCB_SELECTION_REQUEST:
        handleSelectionRequest(reinterpret_cast<xcb_selection_request_event_t*>(event));
        break;
    case XCB_SELECTION_CLEAR:
        handleSelectionClear(reinterpret_cast<xcb_selection_clear_event_t*>(event));
        break;
    case XCB_DESTROY_NOTIFY:
        // Reaches us for a requestor's window because serve() asks for structure events on it when
        // it starts an INCR transfer.
        dropTransfersOf(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        break;
    default:
        break;
    }
}

// --- reading

void ClipboardConnection::Loop::localRead(const QByteArray& target, qint64 maxBytes,
                                          const std::function<void(SelectionRead)>& done) {
    // Needs owned_ to be set. If no target matches, this default result goes out unchanged, the
    // same one that a foreign owner's refusal leads to.
    SelectionRead result;
    for (const ServedTarget& t : owned_->targets) {
        if (t.target != target)
            continue;
        // The limit itself still fits: 10 bytes pass with a limit of 10 and are tooLarge with a
        // limit of 9.
        if (t.data.size() > maxBytes) {
            result.status = SelectionRead::Status::tooLarge;
        } else {
            result.status = SelectionRead::Status::ok;
            result.data = t.data;
            result.type = t.propertyType;
        }
        break;
    }
    result.changeCount = changeCount.load();
    done(result);
}

void ClipboardConnection::Loop::startRead(const QByteArray& targetName, qint64 maxBytes,
                                          std::function<void(SelectionRead)> done) {
    if (owned_) {
        // Asking the server to convert our own selection would only loop back to us.
        localRead(targetName, maxBytes, done);
        return;
    }
    const xcb_atom_t target = atom(targetName);
    if (target == XCB_ATOM_NONE) {
        SelectionRead failed;
        failed.status = SelectionRead::Status::failed;
        done(failed);
        return;
    }
    // One requestor window per conversion: replies cannot be mixed up, and destroying it ends whatever a
    // misbehaving owner still tries to send.
    Read read;
    read.window = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, 0, read.window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_convert_selection(c_, read.window, selection_, target, readProperty_, XCB_CURRENT_TIME);
    // A zero-length append right behind it: its PropertyNotify comes back in the server's order of events, so the
    // change count when it arrives is the change whose owner got the request.
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, read.window, orderProperty_, XCB_ATOM_INTEGER, 8, 0, nullptr);
    read.maxBytes = maxBytes;
    // Covers the whole read. Incoming INCR chunks do not move it, unlike the deadline of an
    // outgoing transfer, which sendChunk renews.
    read.deadline = clock_.now() + opt_.readTimeout;
    read.done = std::move(done);
    reads_.emplace(read.window, std::move(read));
    pendingReadCount = int(reads_.size());
}

void ClipboardConnection::Loop::startTargets(std::function<void(SelectionTargets)> done) {
    if (owned_) {
        SelectionTargets result;
        result.status = SelectionRead::Status::ok;
        result.changeCount = changeCount.load();
        // The same three names that serve() puts in front when another client asks for TARGETS.
        result.names = {"TARGETS", "TIMESTAMP", "MULTIPLE"};
        for (const ServedTarget& t : owned_->targets)
            result.names.append(t.target);
        done(result);
        return;
    }
    startRead("TARGETS", kTargetsCap, [this, done = std::move(done)](SelectionRead read) {
        SelectionTargets result;
        result.status = read.status;
        result.timedOut = read.timedOut;
        result.changeCount = read.changeCount;
        if (read.status == SelectionRead::Status::ok) {
            // Owners label the list either ATOM or TARGETS, so both are accepted, but only as
            // 32-bit items; anything else could not be read as atoms below.
            const bool atomList = (read.type == "ATOM" || read.type == "TARGETS") && read.format == 32;
            if (!atomList) {
                qCWarning(lcCapture) << "Clipboard: the owner answered TARGETS with something that is no atom list";
                result.status = SelectionRead::Status::failed;
            } else {
                QList<xcb_atom_t> atoms;
                const auto* values = reinterpret_cast<const uint32_t*>(read.data.constData());
                const qsizetype n = std::min<qsizetype>(read.data.size() / 4, kMaxTargets);
                for (qsizetype i = 0; i < n; ++i)
                    atoms.append(values[i]);
                result.names = atomNames(atoms);
            }
        }
        if (read.status == SelectionRead::Status::tooLarge)
            result.status = SelectionRead::Status::failed;
        done(result);
    });
}

// Oldest first, never the newest. Whoever still waits on a dropped answer hears that its change is lost, at once.
void ClipboardConnection::Loop::trimAhead() {
    const auto bytesOf = [](const Ahead& a) {
        qint64 bytes = 0;
        for (const auto& [key, read] : a.reads)
            if (read.result)
                bytes += read.result->data.size();
        return bytes;
    };
    qint64 bytes = 0;
    for (const auto& [count, a] : ahead_)
        bytes += bytesOf(a);
    // With a limit of 2 changes, a third entry pushes out the first. The newest entry stays even
    // if its data alone exceeds the byte limit, so a change that was just seen can still be
    // answered.
    while (ahead_.size() > 1 &&
           (qsizetype(ahead_.size()) > qsizetype(std::max(1, opt_.aheadChanges)) || bytes > opt_.aheadBytes)) {
        // Removed from the map before anyone is told. A request for it may still be under way at
        // the server; when that answer comes, its callback looks the count up, finds nothing and
        // lets it go.
        Ahead dropped = std::move(ahead_.begin()->second);
        ahead_.erase(ahead_.begin());
        bytes -= bytesOf(dropped);
        if (!dropped.targets.result) {
            SelectionTargets over;
            over.status = SelectionRead::Status::failed;
            over.changeCount = changeCount.load();
            dropped.targets.answer(over);
        }
        for (auto& [key, read] : dropped.reads) {
            if (read.result)
                continue;
            SelectionRead over;
            over.status = SelectionRead::Status::failed;
            over.changeCount = changeCount.load();
            read.answer(over);
        }
    }
}

void ClipboardConnection::Loop::askAhead(qint64 count) {
    // Create the entry before asking, so that targetsOf joins the waiting list instead of sending
    // a second request, and an answer that comes at once has a place to go.
    ahead_[count];
    trimAhead();
    startTargets([this, count](SelectionTargets targets) {
        // Looked up again by count, since trimAhead may have removed the entry while the owner was
        // answering.
        const auto it = ahead_.find(count);
        if (it == ahead_.end())
            return;
        it->second.targets.answer(targets);
        // The flavour the reader will want first, at once, unless it would skip the copy or the owner changed.
        if (targets.status != SelectionRead::Status::ok || targets.changeCount != count || !readAhead.first)
            return;
        const std::optional<std::pair<QByteArray, qint64>> first = readAhead.first(targets.names);
        if (!first)
            return;
        // A caller released by the answer above can only post its read behind this handler. It
        // therefore finds this entry and waits on it, and the data is requested once.
        it->second.reads[*first];
        startRead(first->first, first->second, [this, count, key = *first](SelectionRead read) {
            if (const auto a = ahead_.find(count); a != ahead_.end())
                if (const auto r = a->second.reads.find(key); r != a->second.reads.end()) {
                    // Nobody has asked yet, so the data is kept and counted towards the byte
                    // limit. Trimming can remove entries, hence the immediate return without
                    // touching the iterators again.
                    if (r->second.waiting.empty()) {
                        r->second.result = std::move(read);
                        trimAhead();
                        return;
                    }
                    // Taken by whoever waits for it: nothing of it stays here.
                    auto waiting = std::move(r->second.waiting);
                    a->second.reads.erase(r);
                    for (auto& done : waiting)
                        done(read);
                }
        });
    });
}

// An entry already answered is served from its stored result, which stays for later callers; one
// still open queues the caller. Without an entry, the current change is asked directly, while an
// older one fails, because its owner can no longer be reached.
void ClipboardConnection::Loop::targetsOf(qint64 count, std::function<void(SelectionTargets)> done) {
    const auto it = ahead_.find(count);
    if (it == ahead_.end() && count != changeCount.load()) {
        SelectionTargets over;
        over.status = SelectionRead::Status::failed;
        over.changeCount = changeCount.load();
        done(over);
    } else if (it == ahead_.end())
        startTargets(std::move(done));
    else if (it->second.targets.result)
        done(*it->second.targets.result);
    else
        it->second.targets.waiting.push_back(std::move(done));
}

void ClipboardConnection::Loop::readOf(qint64 count, const QByteArray& target, qint64 maxBytes,
                                       std::function<void(SelectionRead)> done) {
    if (const auto it = ahead_.find(count); it != ahead_.end()) {
        // Both target and limit have to match. Data fetched ahead with a limit of 1000 is passed
        // over for a reader who allows 2000, and that one goes on to the direct read below.
        if (const auto read = it->second.reads.find({target, maxBytes}); read != it->second.reads.end()) {
            if (!read->second.result) {
                read->second.waiting.push_back(std::move(done));
                return;
            }
            // Moved out before the entry is erased. A second read with the same key finds no entry
            // and asks the owner again, provided the change is still current.
            SelectionRead result = std::move(*read->second.result);
            it->second.reads.erase(read); // taken: its reader keeps what it needs
            done(std::move(result));
            return;
        }
    }
    // A change that is over can be read only from what was asked of it in time: a request now would go to the
    // owner of a later one.
    if (count != changeCount.load()) {
        SelectionRead over;
        over.status = SelectionRead::Status::failed;
        over.changeCount = changeCount.load();
        done(over);
        return;
    }
    startRead(target, maxBytes, std::move(done));
}

// The one place where a read leaves reads_, so its callback runs once however the read ended; a
// window no longer listed is ignored. The entry is erased before the callback runs, because the
// callback may start another read. Any Read reference is dead after this call, which is why the
// fetch methods copy the window id first and return right away.
void ClipboardConnection::Loop::finishRead(xcb_window_t window, SelectionRead result) {
    auto it = reads_.find(window);
    if (it == reads_.end())
        return;
    auto done = std::move(it->second.done);
    result.changeCount = it->second.servedCount >= 0 ? it->second.servedCount : changeCount.load();
    reads_.erase(it);
    pendingReadCount = int(reads_.size());
    xcb_destroy_window(c_, window);
    done(std::move(result));
}

void ClipboardConnection::Loop::handleSelectionNotify(const xcb_selection_notify_event_t* ev) {
    // The clipboard manager's answer to startSave. A property of None means it refused; anything
    // else means it has taken what it wanted.
    if (ev->requestor == owner_ && ev->selection == manager_ && ev->target == saveTargets_) {
        if (save_) {
            auto done = std::move(save_->done);
            save_.reset();
            done(ev->property != XCB_NONE);
        }
        return;
    }
    auto it = reads_.find(ev->requestor);
    // Once INCR is under way, chunks are announced by PropertyNotify, so a further SelectionNotify
    // for this window must not start the fetch again.
    if (it == reads_.end() || it->second.incr)
        return;
    if (ev->property == XCB_NONE) {
        finishRead(ev->requestor, SelectionRead{}); // the owner refused this target
        return;
    }
    fetchReadProperty(it->second);
}

void ClipboardConnection::Loop::fetchReadProperty(Read& read) {
    const xcb_window_t window = read.window;
    // First only the size and type, so the cap holds before any of the data comes over.
    Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, readProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    if (!head || head->type == XCB_ATOM_NONE) {
        finishRead(window, SelectionRead{});
        return;
    }
    if (head->type == incr_) {
        // The INCR property holds a lower bound for the total size. Reading it lets the assembler
        // turn down a transfer before the first chunk is requested; if the value is absent or
        // malformed, begin() is given 0.
        Reply<xcb_get_property_reply_t> size(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, readProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
        quint32 lowerBound = 0;
        if (size && size->format == 32 && xcb_get_property_value_length(size.get()) >= 4)
            std::memcpy(&lowerBound, xcb_get_property_value(size.get()), 4);
        IncrAssembler incr(read.maxBytes);
        if (incr.begin(qint64(lowerBound)) == IncrAssembler::State::tooLarge) {
            SelectionRead tooLarge;
            tooLarge.status = SelectionRead::Status::tooLarge;
            finishRead(window, tooLarge);
            return;
        }
        read.incr = std::move(incr);
        xcb_delete_property(c_, window, readProperty_); // tells the owner to send the first chunk
        return;
    }
    // The query above asked for 0 units of data, so bytes_after is the full size of the property
    // in bytes.
    const qint64 size = head->bytes_after;
    if (size > read.maxBytes) {
        SelectionRead tooLarge;
        tooLarge.status = SelectionRead::Status::tooLarge;
        xcb_delete_property(c_, window, readProperty_);
        finishRead(window, tooLarge);
        return;
    }
    // Lengths are requested in units of 4 bytes, rounded up: 10 bytes need (10 + 3) / 4 = 3 units.
    // The delete flag removes the property in the same request, which tells the owner that the
    // answer was taken.
    Reply<xcb_get_property_reply_t> body(xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, window, readProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t((size + 3) / 4)),
        nullptr));
    if (!body) {
        SelectionRead failed;
        failed.status = SelectionRead::Status::failed;
        finishRead(window, failed);
        return;
    }
    SelectionRead result;
    result.status = SelectionRead::Status::ok;
    result.data = QByteArray(static_cast<const char*>(xcb_get_property_value(body.get())),
                             xcb_get_property_value_length(body.get()));
    result.type = atomNames({body->type}).value(0);
    result.format = body->format ? body->format : 8;
    finishRead(window, result);
}

void ClipboardConnection::Loop::fetchIncrChunk(Read& read) {
    const xcb_window_t window = read.window;
    Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, readProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    // The property can be gone already when a notice is handled late. The read stays pending until
    // the next chunk or its deadline.
    if (!head || head->type == XCB_ATOM_NONE)
        return;
    IncrAssembler& incr = *read.incr;
    const qint64 size = head->bytes_after;
    // A property of length zero is the owner's mark for the end, handed on as an empty chunk. For
    // other chunks the assembler is asked by size first, so that one it does not admit is never
    // transferred.
    if (size == 0) {
        xcb_delete_property(c_, window, readProperty_);
        incr.add({}, head->type, head->format);
    } else if (incr.admits(size)) {
        Reply<xcb_get_property_reply_t> body(xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window, readProperty_, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t((size + 3) / 4)),
            nullptr));
        if (!body)
            return;
        incr.add(QByteArrayView(static_cast<const char*>(xcb_get_property_value(body.get())),
                                xcb_get_property_value_length(body.get())),
                 body->type, body->format);
    }
    switch (incr.state()) {
    case IncrAssembler::State::receiving:
        return;
    case IncrAssembler::State::complete: {
        SelectionRead result;
        result.status = SelectionRead::Status::ok;
        result.type = incr.type() ? atomNames({incr.type()}).value(0) : QByteArray();
        result.format = incr.format();
        result.data = incr.takeData();
        finishRead(window, std::move(result));
        return;
    }
    case IncrAssembler::State::tooLarge: {
        SelectionRead tooLarge;
        tooLarge.status = SelectionRead::Status::tooLarge;
        finishRead(window, tooLarge);
        return;
    }
    }
}

// Three kinds of notice meet here: our own stamp on owner_, which completes a write; properties on
// the window of a read; and deletions on a requestor's window, which ask for the next INCR chunk.
void ClipboardConnection::Loop::handlePropertyNotify(const xcb_property_notify_event_t* ev) {
    if (ev->window == owner_ && ev->atom == stampProperty_ && ev->state == XCB_PROPERTY_NEW_VALUE) {
        // The server time of our zero-length append: the timestamp to take the selection with (ICCCM says not
        // CurrentTime).
        if (pendingWrites_.empty())
            return;
        PendingWrite write = std::move(pendingWrites_.front());
        pendingWrites_.pop_front();
        xcb_set_selection_owner(c_, owner_, selection_, ev->time);
        // Taking the selection has no reply, and the server silently ignores a request whose time
        // is older than the last change. Asking who owns it now is the only way to find out.
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr));
        if (!reply || reply->owner != owner_) {
            qCWarning(lcCapture) << "Clipboard: the X server did not give us the selection";
            write.done(changeCount.load());
            return;
        }
        // Ownership is recorded before bump(), so an onChange callback already sees owns as true.
        // The count is filled in afterwards, and it is raised here because handleEvent skips the
        // XFIXES notice for our own window.
        owned_ = Owned{std::move(write.targets), ev->time, 0};
        owns = true;
        owned_->changeCount = bump();
        write.done(owned_->changeCount);
        return;
    }
    if (auto it = reads_.find(ev->window); it != reads_.end()) {
        if (ev->atom == orderProperty_) {
            if (it->second.servedCount < 0)
                it->second.servedCount = changeCount.load();
            return;
        }
        // The notice for a one-piece answer, or for the INCR announcement itself, comes before
        // SelectionNotify, while incr is still unset, and is passed over. Only later values are
        // chunks.
        if (it->second.incr && ev->atom == readProperty_ && ev->state == XCB_PROPERTY_NEW_VALUE)
            fetchIncrChunk(it->second);
        return;
    }
    if (ev->state != XCB_PROPERTY_DELETE)
        return;
    for (Transfer& t : transfers_) {
        if (t.requestor == ev->window && t.property == ev->atom) {
            // sendChunk may remove `t` from the list, so the loop has to end here. No second match
            // is missed: serve() keeps at most one transfer per requestor and property.
            sendChunk(t);
            break;
        }
    }
}

// --- owning

void ClipboardConnection::Loop::startWrite(QList<ServedTarget> targets, std::function<void(qint64)> done) {
    // Only queues the content and asks for a timestamp; handlePropertyNotify takes the selection
    // when the notice arrives. Until then, reads still go to the present owner.
    pendingWrites_.push_back(PendingWrite{std::move(targets), std::move(done)});
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, owner_, stampProperty_, XCB_ATOM_INTEGER, 8, 0, nullptr);
}

void ClipboardConnection::Loop::handleSelectionClear(const xcb_selection_clear_event_t* ev) {
    if (ev->selection != selection_ || ev->owner != owner_ || !owned_)
        return;
    // If we owned at 5000, lost the selection at 5500 and took it back at 6000, the clear stamped
    // 5500 may be handled last. Obeying it would drop the new ownership.
    if (ev->time != XCB_CURRENT_TIME && ev->time < owned_->time)
        return; // about an ownership we already replaced
    owned_.reset();
    owns = false;
}

// Every request gets a SelectionNotify, with property None as the refusal, so that the requestor
// need not wait for a timeout. The notice goes out after serve() has set the property, because the
// requestor reads it on arrival.
void ClipboardConnection::Loop::handleSelectionRequest(const xcb_selection_request_event_t* ev) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = ev->time;
    notify.requestor = ev->requestor;
    notify.selection = ev->selection;
    notify.target = ev->target;
    notify.property = XCB_NONE;
    const xcb_atom_t property = ev->property != XCB_NONE ? ev->property : ev->target; // obsolete requestors
    // A request stamped earlier than our ownership was meant for a previous owner and is refused;
    // CurrentTime carries no such information and is accepted.
    const bool ours = owned_ && ev->selection == selection_ && ev->owner == owner_ &&
                      (ev->time == XCB_CURRENT_TIME || ev->time >= owned_->time);
    if (ours && serve(ev->requestor, ev->target, property, true))
        notify.property = property;
    // xcb_send_event copies a full 32 bytes, more than the notify structure has, so it is padded
    // with zeros here.
    char buffer[32] = {};
    std::memcpy(buffer, &notify, sizeof notify);
    xcb_send_event(c_, 0, ev->requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
}

// Needs owned_ to be set, and returns whether the property was set on the requestor's window.
// MULTIPLE makes it call itself once per pair with `allowMultiple` false, so a MULTIPLE inside the
// list fails and the recursion ends at one level.
bool ClipboardConnection::Loop::serve(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                                      bool allowMultiple) {
    if (target == targets_) {
        std::vector<xcb_atom_t> atoms{targets_, timestamp_, multiple_};
        for (const ServedTarget& t : owned_->targets)
            atoms.push_back(atom(t.target));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
        return true;
    }
    if (target == timestamp_) {
        const uint32_t time = owned_->time;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
        return true;
    }
    if (target == multiple_) {
        if (!allowMultiple)
            return false;
        // Lengths are in units of 4 bytes, so 2 * 1024 units hold 1024 pairs of target and
        // property. The list is not deleted, because it is written back with the failures marked.
        Reply<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 2 * 1024), nullptr));
        if (!pairs || pairs->format != 32)
            return false;
        const int count = xcb_get_property_value_length(pairs.get()) / 4;
        std::vector<xcb_atom_t> values(static_cast<const xcb_atom_t*>(xcb_get_property_value(pairs.get())),
                                       static_cast<const xcb_atom_t*>(xcb_get_property_value(pairs.get())) + count);
        // An odd atom at the end has no partner and is left alone: with 5 values, the pairs at 0
        // and 2 are served.
        for (int i = 0; i + 1 < count; i += 2) {
            const xcb_atom_t innerProperty = values[i + 1] != XCB_NONE ? values[i + 1] : values[i];
            if (!serve(requestor, values[i], innerProperty, false))
                values[i + 1] = XCB_NONE; // ICCCM: a failed conversion is marked in the pair list
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, pairs->type, 32, uint32_t(count),
                            values.data());
        return true;
    }
    const QByteArray name = atomNames({target}).value(0);
    for (const ServedTarget& t : owned_->targets) {
        if (t.target != name)
            continue;
        // Targets served with no data do not count as a fetch, and neither do TARGETS, TIMESTAMP
        // or our own local reads.
        if (!t.data.isEmpty())
            lastFetchedWrite = owned_->changeCount;
        const xcb_atom_t type = atom(t.propertyType);
        if (t.data.size() <= chunk_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, uint32_t(t.data.size()),
                                t.data.constData());
            return true;
        }
        // Too large for one request: INCR, chunk by chunk as the requestor deletes the property.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Selected before the INCR property is set, so that the requestor's first deletion cannot
        // slip by unseen. Event masks are kept per client, so what the requestor selected on its
        // window is not disturbed.
        xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
        const uint32_t lowerBound = uint32_t(std::min<qsizetype>(t.data.size(), 0xffffffff));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, incr_, 32, 1, &lowerBound);
        // A repeated request for the same property starts over. Two entries for one pair would be
        // ambiguous to handlePropertyNotify, which advances the first match.
        transfers_.erase(
            std::remove_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& x) { return x.requestor == requestor && x.property == property; }),
            transfers_.end());
        transfers_.push_back(Transfer{requestor, property, type, t.data, 0, clock_.now() + opt_.transferTimeout});
        transferCount = int(transfers_.size());
        return true;
    }
    return false;
}

// Called each time the requestor deletes the property. With a chunk size of 65536, 70000 bytes go
// out as 65536, then 4464, then 0.
void ClipboardConnection::Loop::sendChunk(Transfer& t) {
    const qsizetype n = std::min<qsizetype>(chunk_, t.data.size() - t.offset);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8, uint32_t(n),
                        t.data.constData() + t.offset);
    if (n == 0) { // the zero-length chunk ends the transfer
        // Copied because `t` is an element of the list and dies in the removal below. The event
        // mask on the window is dropped only when no other transfer to it remains, since that one
        // would miss its deletions.
        const xcb_window_t requestor = t.requestor;
        const xcb_atom_t property = t.property;
        transfers_.remove_if([&](const Transfer& x) { return x.requestor == requestor && x.property == property; });
        transferCount = int(transfers_.size());
        if (std::none_of(transfers_.begin(), transfers_.end(),
                         [&](const Transfer& x) { return x.requestor == requestor; })) {
            const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &none);
        }
        return;
    }
    t.offset += n;
    // Renewed with every chunk, so the timeout measures the requestor's silence and not the length
    // of the whole transfer.
    t.deadline = clock_.now() + opt_.transferTimeout;
}

void ClipboardConnection::Loop::dropTransfersOf(xcb_window_t requestor) {
    transfers_.remove_if([&](const Transfer& x) { return x.requestor == requestor; });
    transferCount = int(transfers_.size());
}

// One save at a time, and only while we own the selection. The manager reacts to the request below
// by asking for the targets, which handleSelectionRequest serves as for any client, and its
// SelectionNotify then ends the save in handleSelectionNotify. Without a manager there is nobody
// to wait for, so the answer is false at once.
void ClipboardConnection::Loop::startSave(double timeout, std::function<void(bool)> done) {
    if (!owned_ || save_) {
        done(false);
        return;
    }
    Reply<xcb_get_selection_owner_reply_t> manager(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, manager_), nullptr));
    if (!manager || manager->owner == XCB_NONE) {
        done(false);
        return;
    }
    // The targets worth keeping; the manager asks for them (often through MULTIPLE) while we keep serving.
    std::vector<xcb_atom_t> atoms;
    for (const ServedTarget& t : owned_->targets)
        atoms.push_back(atom(t.target));
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, owner_, saveProperty_, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.data());
    xcb_convert_selection(c_, owner_, manager_, saveTargets_, saveProperty_, owned_->time);
    // Stored after the request is made, which is early enough: the reply is handled on a later
    // pass through the events, on this same thread.
    save_ = PendingSave{clock_.now() + timeout, std::move(done)};
}

// --- public face

ClipboardConnection::ClipboardConnection(Clock& clock) : ClipboardConnection(clock, Options{}) {}

ClipboardConnection::ClipboardConnection(Clock& clock, Options options)
    : loop_(std::make_unique<Loop>(clock, std::move(options))) {}

// Defined here, where Loop is a complete type, as unique_ptr needs to delete it. Destroying the
// loop ends and joins its thread.
ClipboardConnection::~ClipboardConnection() = default;

bool ClipboardConnection::isConnected() const {
    return loop_->connected();
}

qint64 ClipboardConnection::lastFetchedWrite() const {
    return loop_->lastFetchedWrite.load();
}

qint64 ClipboardConnection::changeCount() const {
    return loop_->changeCount.load();
}

bool ClipboardConnection::ownsSelection() const {
    return loop_->owns.load();
}

int ClipboardConnection::pendingReads() const {
    return loop_->pendingReadCount.load();
}

int ClipboardConnection::activeTransfers() const {
    return loop_->transferCount.load();
}

SelectionRead ClipboardConnection::read(const QByteArray& target, qint64 maxBytes) {
    SelectionRead dead;
    dead.status = SelectionRead::Status::failed;
    Loop* loop = loop_.get();
    return loop->call<SelectionRead>(
        [loop, target, maxBytes](std::function<void(SelectionRead)> done) {
            // A negative limit counts as 0, with which only an empty answer fits.
            loop->startRead(target, std::max<qint64>(0, maxBytes), std::move(done));
        },
        dead);
}

// Releases callers blocked in read on other threads: they get a failed result that is not marked
// as timed out. Reads asked ahead fail as well. It returns after the loop has done this.
void ClipboardConnection::abandonReads() {
    Loop* loop = loop_.get();
    loop->call<bool>(
        [loop](std::function<void(bool)> done) {
            loop->failReads(false);
            done(true);
        },
        false);
}

SelectionTargets ClipboardConnection::readTargets() {
    SelectionTargets dead;
    dead.status = SelectionRead::Status::failed;
    Loop* loop = loop_.get();
    return loop->call<SelectionTargets>(
        [loop](std::function<void(SelectionTargets)> done) { loop->startTargets(std::move(done)); }, dead);
}

SelectionTargets ClipboardConnection::readTargets(qint64 changeCount) {
    SelectionTargets dead;
    dead.status = SelectionRead::Status::failed;
    Loop* loop = loop_.get();
    return loop->call<SelectionTargets>(
        [loop, changeCount](std::function<void(SelectionTargets)> done) {
            loop->targetsOf(changeCount, std::move(done));
        },
        dead);
}

// Replaced on the loop thread, so it cannot change while a notice is being handled. When the call
// returns, the new callbacks are in force.
void ClipboardConnection::setReadAhead(ReadAhead readAhead) {
    Loop* loop = loop_.get();
    loop->call<bool>(
        [loop, readAhead = std::move(readAhead)](std::function<void(bool)> done) mutable {
            loop->readAhead = std::move(readAhead);
            done(true);
        },
        false);
}

SelectionRead ClipboardConnection::read(qint64 changeCount, const QByteArray& target, qint64 maxBytes) {
    SelectionRead dead;
    dead.status = SelectionRead::Status::failed;
    Loop* loop = loop_.get();
    return loop->call<SelectionRead>(
        [loop, changeCount, target, maxBytes](std::function<void(SelectionRead)> done) {
            loop->readOf(changeCount, target, std::max<qint64>(0, maxBytes), std::move(done));
        },
        dead);
}

qint64 ClipboardConnection::write(const QList<ServedTarget>& targets) {
    Loop* loop = loop_.get();
    // On success this is the count of the change the write made. The fallback for a loop that has
    // ended is the count read as the call begins.
    return loop->call<qint64>(
        [loop, targets](std::function<void(qint64)> done) { loop->startWrite(targets, std::move(done)); },
        loop->changeCount.load());
}

// Blocks for at most about `timeoutSeconds` on the loop's clock, while the loop keeps serving the
// manager. False covers not owning the selection, no manager, another save under way, a refusal,
// the timeout and a loop that has ended.
bool ClipboardConnection::saveToClipboardManager(double timeoutSeconds) {
    Loop* loop = loop_.get();
    return loop->call<bool>(
        [loop, timeoutSeconds](std::function<void(bool)> done) { loop->startSave(timeoutSeconds, std::move(done)); },
        false);
}

} // namespace vimo::x11
