#pragma once

#include "Core/Clock.h"
#include "Engine/Capture/CapturePipeline.h"
#include "Engine/Capture/PasteboardWatcher.h"
#include "Engine/OCR/OCRIndexer.h"
#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Models/PasteboardAccessState.h"
#include "Protocols/PastePreparing.h"
#include "Protocols/PasteStackControlling.h"
#include "Protocols/PasteboardPrivacyChecking.h"

#include <QObject>
#include <functional>
#include <memory>

namespace vimo {

// Drives capture: hands every new change count to the pipeline off the GUI thread, publishes the capture status
// and the clipboard-access state, ends an armed paste stack on a new copy, prepares the cleaned and redacted
// flavours a later Ctrl+V needs (off the GUI thread) and starts text recognition for new images.
class CaptureCoordinator final : public QObject {
    Q_OBJECT
public:
    using Executor = std::function<void(std::function<void()>)>;

    CaptureCoordinator(PasteboardAccessing& pasteboard, CapturePipeline& pipeline, HistoryStoring& history,
                       ClipboardPreparationCache& cache, const PastePreparing& preparer,
                       PasteStackControlling& pasteStack, const SettingsReading& settings,
                       const FrontmostAppProviding& frontmost, const PasteboardPrivacyChecking& privacy,
                       const IdleTimeProviding& idle, OCRIndexer* ocr, Clock& clock, Executor preparationExecutor = {},
                       QObject* parent = nullptr);
    ~CaptureCoordinator() override;

    PasteboardWatcher& watcher() { return *watcher_; }

    CaptureStatus status() const { return status_; }
    PasteboardAccessState pasteboardAccess() const { return pasteboardAccess_; }
    void setPasteboardAccess(PasteboardAccessState state);

    // The per-change work; `done` runs on the GUI thread once all of it, preparation included, has finished.
    void handleChange(qint64 changeCount, std::function<void()> done);
    void settingsDidChange();
    void setPausedByUser(bool paused);
    void stop();

    bool isRecognitionScheduled() const { return ocrSchedule_ && !ocrSchedule_->isFinished(); }

signals:
    void statusChanged(CaptureStatus status);
    void pasteboardAccessChanged(PasteboardAccessState state);

private:
    void afterCapture(const CaptureOutcome& outcome, qint64 changeCount, std::function<void()> done);
    void endArmedStack();
    void prepareTransforms(const ClipItem& item, qint64 changeCount, std::function<void()> done);
    void storeConcealedEntry(qint64 changeCount);
    void scheduleOCR();
    void publishStatus();

    PasteboardAccessing& pasteboard_;
    CapturePipeline& pipeline_;
    HistoryStoring& history_;
    ClipboardPreparationCache& cache_;
    const PastePreparing& preparer_;
    PasteStackControlling& pasteStack_;
    const SettingsReading& settings_;
    const FrontmostAppProviding& frontmost_;
    const PasteboardPrivacyChecking& privacy_;
    OCRIndexer* ocr_;
    Executor executor_;
    std::unique_ptr<PasteboardWatcher> watcher_;
    std::optional<OCRIndexer::Schedule> ocrSchedule_;

    CaptureStatus status_ = CaptureStatus::running;
    PasteboardAccessState pasteboardAccess_ = PasteboardAccessState::allowed;
    // Bumped by every settings change: a preparation begun under older settings never lands in the cache.
    quint64 settingsGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vimo
