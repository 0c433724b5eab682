#pragma once

#include "Core/Clock.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/IdleTimeProviding.h"
#include "Protocols/SettingsReading.h"
#include "Protocols/TextRecognizing.h"

#include <QObject>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vimo {

// Makes stored images searchable by their text: once the user has been idle for 5 s it recognises every image
// without text, newest first, in batches of 10, and stops at the first input.
class OCRIndexer final {
public:
    using Executor = std::function<void(std::function<void()>)>;

    // A running schedule; cancel() ends it at its next step and interrupts a recognition in progress.
    class Schedule {
    public:
        Schedule() = default;
        // The pending 5 s wait still fires, finds the flag and ends without work.
        void cancel() {
            if (cancelled_)
                cancelled_->store(true);
        }
        bool isFinished() const { return !finished_ || finished_->load(); }

    private:
        friend class OCRIndexer;
        std::shared_ptr<std::atomic<bool>> cancelled_;
        std::shared_ptr<std::atomic<bool>> finished_;
    };

    static constexpr double kIdleThreshold = 5.0;
    static constexpr double kCycleWait = 5.0;
    static constexpr int kMaxCycles = 60;
    static constexpr int kBatchSize = 10;

    OCRIndexer(HistoryStoring& store, TextRecognizing& recognizer, const IdleTimeProviding& idle,
               const SettingsReading& settings, Clock& clock, Executor executor = {});
    ~OCRIndexer();

    // Starts one schedule of up to 60 cycles, 5 s apart.
    Schedule scheduleWhenIdle();
    // One pass; the number of images whose text was stored.
    int indexPending(bool onlyWhileIdle, const std::shared_ptr<std::atomic<bool>>& cancelled = nullptr);

private:
    struct Shared;
    std::optional<QString> recognizedText(const ClipItem& item, const std::function<bool()>& isCancelled,
                                          bool* engineFailed);
    static void runCycle(std::weak_ptr<Shared> weak, std::shared_ptr<std::atomic<bool>> cancelled,
                         std::shared_ptr<std::atomic<bool>> finished, int cycle,
                         std::shared_ptr<TimerHandle> timerSlot);

    HistoryStoring& store_;
    TextRecognizing& recognizer_;
    const IdleTimeProviding& idle_;
    const SettingsReading& settings_;
    Clock& clock_;
    Executor executor_;
    std::mutex lock_;
    bool isRunning_ = false;
    bool engineFailureLogged_ = false;
    std::shared_ptr<Shared> shared_;
};

} // namespace vimo
