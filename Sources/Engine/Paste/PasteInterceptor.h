#pragma once

#include "Core/Clock.h"
#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Engine/Paste/PasteService.h"
#include "Engine/Paste/PasteboardSnapshot.h"
#include "Platform/KeyEventTapping.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/KeyEventPosting.h"
#include "Protocols/PasteboardAccessing.h"
#include "Protocols/SecureInputChecking.h"
#include "Protocols/SettingsReading.h"

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vimo {

// Sees the user's own Ctrl+V and lets it through, advances a paste stack, repeats a multi-paste sequence, or swaps
// in the cleaned or redacted clipboard for a moment and puts the original back. GUI thread only.
class PasteInterceptor final : public QObject {
    Q_OBJECT
public:
    enum class Result { pass, swallow };

    static constexpr double kMinimumSwapTime = 0.25;
    static constexpr double kRestoreDelay = 2.0;
    static constexpr double kStackAdvanceDelay = 0.15;
    static constexpr qint64 kLargestCleanedSwap = 20971520;
    // How long a restore waits, at most from the swap, for the target to fetch what the swap wrote.
    static constexpr double kReadWaitCap = 1.0;
    static constexpr double kReadPollInterval = 0.05;
    // Below the event tap's 150 ms watchdog, with room for the swap itself.
    static constexpr qint64 kDecisionBudgetMs = 100;
    // A late press into a protected application is pasted by the program itself up to this long after it arrived;
    // after that it is dropped, as the user has likely moved on.
    static constexpr double kLatestOwnPaste = 1.0;

    using TapFactory = std::function<std::unique_ptr<KeyEventTapping>()>;

    // What the interceptor asks of the program around it; an unset hook answers no (and "read" for the clipboard).
    struct Hooks {
        // Secrets one swap redacted; the program shows the count beside the pointer.
        std::function<void(qint64)> onRedacted{};
        // Whether one of the program's own windows has the keyboard.
        std::function<bool()> isOwnWindowKey{};
        // Whether the process a key event came from is a keyboard-sharing tool.
        std::function<bool(qint64)> isRemoteKeyboardProcess{};
        // Whether some program fetched the clipboard content written with this change count.
        std::function<bool(qint64)> wasClipboardRead{};
    };

    PasteInterceptor(PasteService& service, ClipboardPreparationCache& cache, PasteboardAccessing& pasteboard,
                     const FrontmostAppProviding& frontmost, const SecureInputChecking& secureInput,
                     const SettingsReading& settings, KeyEventPosting& keyPoster, Clock& clock,
                     UnpreparedClipboardGuard guard, TapFactory tapFactory, std::function<qint64()> vKeyCode,
                     Hooks hooks, QObject* parent = nullptr);
    ~PasteInterceptor() override;

    bool start();
    void stopTap();
    bool hasTap() const { return tap_ != nullptr; }
    bool isTapRunning() const { return tap_ && tap_->isRunning(); }

    // Puts the tap's hold on while the frontmost application is a protected one, off otherwise. Safe from any
    // thread, but never with the settings store's lock held. The function returned does the same and may outlive
    // the interceptor (it then does nothing).
    void refreshHoldOnTimeout();
    std::function<void()> holdRefresher() const;

    Result handle(const InterceptedKeyEvent& event);
    void handleMouseDown();
    void restorePendingClipboard();
    bool hasPendingSwap() const { return pending_.has_value(); }

    bool isCommandV(const InterceptedKeyEvent& event) const;

private:
    enum class Action { pass, passAndAdvanceStack, swapCleaned, swapRedacted };
    struct Decision {
        Action action = Action::pass;
        bool advanceStack = false;
    };
    struct PendingRestore {
        PasteboardSnapshot snapshot;
        qint64 originalChangeCount = 0;
        qint64 writtenChangeCount = 0;
        bool minimumElapsed = false;
        bool restoreRequested = false;
        bool advanceStackAfterRestore = false;
        double swappedAt = 0;
    };

    // The tap as seen from other threads; the mutex is held while the tap is installed, taken away or told.
    struct TapLink {
        std::mutex mutex;
        PasteInterceptor* interceptor = nullptr;
    };

    static void refreshHold(TapLink& link);
    static bool isProtected(const std::optional<AppRef>& front, const VimoSettings& settings);
    bool isLate(double decisionStartedAt) const;
    Result passUnlessLate(const InterceptedKeyEvent& event, double decisionStartedAt, bool mayPaste);
    std::optional<Result> repeatSequence(const InterceptedKeyEvent& event);
    Result perform(Decision decision, const std::optional<ClipboardPreparationCache::Entry>& entry);
    Result performLate(Decision decision, const std::optional<ClipboardPreparationCache::Entry>& entry, double elapsed);
    void postOwnPaste(bool advanceStack);
    void swap(const QList<ClipRepresentation>& flavours, const QList<QString>& markers, double restoreAfter,
              bool advanceStack);
    void minimumTimeReached();
    void scheduleStackAdvance();
    void noteUserActionOrRestore();

    PasteService& service_;
    ClipboardPreparationCache& cache_;
    PasteboardAccessing& pasteboard_;
    const FrontmostAppProviding& frontmost_;
    const SecureInputChecking& secureInput_;
    const SettingsReading& settings_;
    KeyEventPosting& keyPoster_;
    Clock& clock_;
    UnpreparedClipboardGuard guard_;
    TapFactory tapFactory_;
    std::function<qint64()> vKeyCode_;
    Hooks hooks_;

    std::shared_ptr<TapLink> link_ = std::make_shared<TapLink>();
    std::unique_ptr<KeyEventTapping> tap_;
    std::optional<PendingRestore> pending_;
    std::optional<qint64> changeCountAtLastUserAction_;
    TimerHandle restoreTask_;
    TimerHandle minimumTask_;
    bool stackAdvancePending_ = false;
};

} // namespace vimo
