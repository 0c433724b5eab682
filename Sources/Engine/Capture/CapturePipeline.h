#pragma once

#include "Models/AppRef.h"
#include "Models/CaptureEvent.h"
#include "Models/CaptureOutcome.h"
#include "Models/CaptureStatus.h"
#include "Models/ClipRepresentation.h"
#include "Models/NewClip.h"
#include "Protocols/DateProviding.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/PasteboardAccessing.h"
#include "Protocols/Redacting.h"
#include "Protocols/SecretScanning.h"
#include "Protocols/SettingsReading.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace vimo {

// Turns one clipboard change into at most one history entry: decides whether it may be recorded, reads the
// flavours within their caps, attributes, hashes, classifies, scans and masks it, and upserts it.
class CapturePipeline final {
public:
    using AppNameResolver = std::function<std::optional<QString>(const QString& bundleID)>;

    static constexpr double kRecentlyFrontmostSeconds = 2.5;
    static constexpr int kMaxRepresentations = 6;
    static constexpr qint64 kImageCapBytes = 52'428'800;
    static constexpr qint64 kOtherCapBytes = 5'242'880;
    static constexpr qsizetype kSearchTextCharacters = 65'536;
    // A source marker longer than this, or not of identifier syntax, is ignored.
    static constexpr qsizetype kSourceIdentifierMaxLength = 255;

    // Eight bullets: the title of a clip its source marked concealed.
    static QString concealedTitle();
    static qint64 capBytes(const QString& type);

    // Without a resolver, an application announced only by identifier is named after the identifier's last part; the
    // composition root passes the system's resolver. The pipeline reads each change the pasteboard announces as soon
    // as it is seen (the same decision as capture, up to the reads), so capture later finds it as it was.
    CapturePipeline(PasteboardAccessing& pasteboard, const FrontmostAppProviding& frontmost,
                    const SettingsReading& settings, HistoryStoring& store, const SecretScanning& scanner,
                    const Redacting& redactor, const DateProviding& dateProvider, AppNameResolver appNameResolver = {});
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    // The whole decision for the change the poll loop saw; synchronous, never on the GUI thread.
    CaptureOutcome capture(qint64 changeCount);
    // Remembered per change, newest kept; beyond this many the oldest is forgotten.
    static constexpr int kSeenChangesKept = 256;
    // capture() on the pipeline's own low-priority worker.
    QFuture<CaptureOutcome> process(qint64 changeCount);

    void setUserPaused(bool paused);
    CaptureStatus status() const;
    std::optional<CaptureEvent> lastCapture() const;

    // Observer hooks; the application leaves them unset. Called after the lock is released.
    void setOnCapture(std::function<void(const CaptureEvent&)> hook);
    void setOnStatusChange(std::function<void(CaptureStatus)> hook);

private:
    // The moment a change was seen: which applications were in front, and whether capture was paused.
    struct SeenChange {
        std::optional<AppRef> frontmost;
        QList<AppRef> recentlyFrontmost;
        bool paused = false;
    };
    class SeenFrontmost;
    class FirstReadProbe;

    // On the pasteboard's reader thread, for each change as it is seen.
    void readChange(qint64 changeCount, PasteboardReading& change);
    std::optional<SeenChange> takeSeen(qint64 changeCount);
    // On the pasteboard's own thread, from a new change's types: the flavour capture reads first and its cap, or none
    // when capture is to skip the copy without reading it.
    std::optional<std::pair<QString, qint64>> firstRead(const QList<QString>& types);
    // The capture over one change as read, step by step; `readOnly` stops after the reads, which the pasteboard then
    // keeps for capture.
    CaptureOutcome captureFrom(qint64 changeCount, PasteboardReading& pasteboard,
                               const FrontmostAppProviding& frontmost, bool readOnly);

    // captureFrom() step by step, over the capture in flight; a step that ends the capture answers its outcome.
    struct Capture;
    std::optional<CaptureOutcome> gate(Capture& c) const;
    std::optional<CaptureOutcome> read(Capture& c, qint64 changeCount) const;
    void classify(Capture& c) const;
    void scan(Capture& c) const;
    CaptureOutcome store(const Capture& c, qint64 changeCount);
    NewClip entry(const Capture& c, Date now) const;

    std::optional<AppRef> resolveSource(const QList<QString>& types, const QList<AppRef>& ignoredApps,
                                        PasteboardReading& pasteboard, const FrontmostAppProviding& frontmost) const;
    std::optional<QString> sourceMarker(PasteboardReading& pasteboard) const;
    std::optional<QList<ClipRepresentation>> readRepresentations(const QList<QString>& types,
                                                                 PasteboardReading& pasteboard) const;
    CaptureStatus statusLocked() const;
    // Takes the status change to report, if any; call under the lock, report after it.
    std::function<void()> statusReportLocked();

    PasteboardAccessing& pasteboard_;
    const FrontmostAppProviding& frontmost_;
    const SettingsReading& settings_;
    HistoryStoring& store_;
    const SecretScanning& scanner_;
    const Redacting& redactor_;
    const DateProviding& dateProvider_;
    AppNameResolver appName_;

    mutable std::mutex lock_;
    bool userPaused_ = false;
    bool storeFailed_ = false;
    CaptureStatus reportedStatus_ = CaptureStatus::running;
    std::optional<CaptureEvent> lastCapture_;
    std::map<qint64, SeenChange> seen_;
    std::function<void(const CaptureEvent&)> onCapture_;
    std::function<void(CaptureStatus)> onStatusChange_;

    QThreadPool worker_;
};

} // namespace vimo
