#pragma once

#include "Core/Clock.h"
#include "Platform/X11/ClipboardTypeNames.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vimo::x11 {

// What one conversion of the selection gave.
struct SelectionRead {
    enum class Status { ok, absent, tooLarge, failed };
    Status status = Status::absent;
    QByteArray data;
    QByteArray type;       // the property type the owner answered with
    int format = 8;        // 8, 16 or 32
    bool timedOut = false; // the owner did not finish within the read timeout
    // The change whose owner the request reached (-1: it never went out). The server hands a conversion to whoever
    // owns the selection when it gets there, so a read begun for one change may be answered by the next owner.
    qint64 changeCount = -1;
};

struct SelectionTargets {
    SelectionRead::Status status = SelectionRead::Status::absent;
    QList<QByteArray> names;
    bool timedOut = false;
    qint64 changeCount = -1; // as in SelectionRead
};

// An X11 CLIPBOARD client and owner on its own connection and thread. Every conversion is a small state machine on
// that thread, so an owner that hangs, streams INCR without end or sends a huge property costs the caller at most
// the read timeout (or the byte cap) and never blocks the loop, which keeps serving our own selection meanwhile.
// The public calls block the calling thread until the loop answers; never call them from the loop itself.
class ClipboardConnection {
public:
    struct Options {
        double readTimeout = 1.5;     // seconds for one conversion, INCR included
        double transferTimeout = 5.0; // a requestor that stops taking INCR chunks is dropped after this
        qsizetype incrChunk = 256 * 1024;
        QByteArray selection = "CLIPBOARD";
        // What was read of changes the moment they were seen, kept until a reader takes it: beyond either bound the
        // oldest change's answers go (its readers are told it is lost), never the newest's.
        int aheadChanges = 64;
        qint64 aheadBytes = 128 * 1024 * 1024;
        // Called on the connection's thread with the new change count, at each change (outside or our own write).
        // It must return quickly: the loop serves our own selection meanwhile.
        std::function<void(qint64 changeCount)> onChange;
        // Called once on the connection's thread when the connection broke: no onChange comes any more.
        std::function<void()> onLost;
    };

    explicit ClipboardConnection(Clock& clock);
    ClipboardConnection(Clock& clock, Options options);
    ~ClipboardConnection();
    ClipboardConnection(const ClipboardConnection&) = delete;
    ClipboardConnection& operator=(const ClipboardConnection&) = delete;

    bool isConnected() const;
    // Bumped once per outside owner change (XFixes) and once per own write; the echo of our own window is ignored.
    qint64 changeCount() const;
    bool ownsSelection() const;
    // The change count of the last own write whose content some program fetched (-1: none yet).
    qint64 lastFetchedWrite() const;

    // Converts `target`; more than `maxBytes` (counted while the data arrives) gives tooLarge.
    SelectionRead read(const QByteArray& target, qint64 maxBytes);
    SelectionTargets readTargets();
    // TARGETS, and a conversion, of change `changeCount`: what was asked of it ahead (below), else asked now; failed
    // (with the later change count) once that change is over and it was not asked in time.
    SelectionTargets readTargets(qint64 changeCount);
    SelectionRead read(qint64 changeCount, const QByteArray& target, qint64 maxBytes);

    // What to ask of each outside change the moment XFixes announces it, before anyone reads it (the owner of a
    // short-lived copy may be gone a moment later): nothing unless `allowed`; else TARGETS, and then the target and
    // cap `first` names for them, if any. Both are called on the connection's thread and must be quick. Unset by
    // default.
    struct ReadAhead {
        std::function<bool()> allowed;
        std::function<std::optional<std::pair<QByteArray, qint64>>(const QList<QByteArray>& targets)> first;
    };
    void setReadAhead(ReadAhead readAhead);
    // Takes the selection and serves `targets` (plus TARGETS, TIMESTAMP, MULTIPLE) until someone else takes it.
    // Returns the change count after the write; it stays unchanged when the server refused us the selection.
    qint64 write(const QList<ServedTarget>& targets);
    // At quit: asks the clipboard manager (CLIPBOARD_MANAGER owner) to copy what we own, serving its requests
    // until it confirms or `timeoutSeconds` pass. False when we own nothing, no manager runs, or it declined.
    bool saveToClipboardManager(double timeoutSeconds);

    // Answers every conversion in flight as failed now, so threads waiting on them go on (at shutdown).
    void abandonReads();

    // Conversions in flight; lets tests wait until a read has really started before moving a manual clock.
    int pendingReads() const;
    // INCR transfers we are serving right now.
    int activeTransfers() const;

    class Loop;

private:
    std::unique_ptr<Loop> loop_;
};

} // namespace vimo::x11
