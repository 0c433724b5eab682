#pragma once

#include "Core/Clock.h"
#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Engine/Paste/PasteboardSnapshot.h"
#include "Protocols/AccessibilityChecking.h"
#include "Protocols/Authenticating.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/KeyEventPosting.h"
#include "Protocols/PanelPasting.h"
#include "Protocols/PastePreparing.h"
#include "Protocols/PasteStackControlling.h"
#include "Protocols/PasteboardAccessing.h"
#include "Protocols/SettingsReading.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace vimo {

// The clip behind a prepared paste.
struct PasteSource {
    ClipItem item;
    QList<ClipRepresentation> representations;
};

// Clips queued for pasting one per Ctrl+V.
struct PasteStack {
    QList<ClipItem> items;
    int served = 0;
    bool armed = false;
    std::optional<PasteboardSnapshot> saved;
    StackEndBehaviour endBehaviour = StackEndBehaviour::restoreLastClip;

    // The snapshot to put back (none with keepLastPasted); the stack is idle afterwards.
    std::optional<PasteboardSnapshot> end() {
        std::optional<PasteboardSnapshot> result =
            endBehaviour == StackEndBehaviour::keepLastPasted ? std::nullopt : saved;
        *this = PasteStack{};
        return result;
    }
};

// Runs of text clips, and every image or file clip on its own, in selection order.
namespace MultiPastePlan {
struct Step {
    bool isSingle = false;
    QList<ItemWithRepresentations> clips; // one clip for a single step
};
QList<Step> steps(const QList<ItemWithRepresentations>& pairs);
} // namespace MultiPastePlan

// The one object through which clips are pasted: single clips, copies, multi-paste sequences and the paste stack.
// GUI thread only.
class PasteService final : public QObject, public PanelPasting, public PasteStackControlling {
    Q_OBJECT
public:
    using Executor = std::function<void(std::function<void()>)>;

    static constexpr double kSequenceStepDelay = 0.3;
    static inline const char* kAuthenticationReason = "Paste this secret, unredacted, into a protected app";

    PasteService(HistoryStoring& history, PasteboardAccessing& pasteboard, const PastePreparing& preparer,
                 const FrontmostAppProviding& frontmost, const AccessibilityChecking& accessibility,
                 KeyEventPosting& keyPoster, Authenticating& authenticator, const SettingsReading& settings,
                 ClipboardPreparationCache& cache, Clock& clock, QObject* parent = nullptr);

    // PanelPasting
    void paste(const ClipItem& item, PasteMode mode, std::function<void(PasteOutcome)> completion) override;
    PasteOutcome copyOnly(const ClipItem& item) override;
    void pasteMultiple(const QList<ClipItem>& items, MultiPasteMode mode,
                       std::function<void(PasteOutcome)> completion) override;
    void endStack() override;
    std::optional<PasteStackProgress> stackProgress() const override { return stackProgress_; }
    QMetaObject::Connection subscribeStackProgress(QObject* context, StackProgressReceiver receiver) override;

    // Runs when a paste keystroke is about to be posted (a single paste, the first step of a sequence), once the
    // clip is on the clipboard: the shell hides the panel there and gives the focus back to the window the user
    // came from, so that the keystroke lands in it. Never runs when nothing will be posted.
    std::function<void()> beforeKeystroke;
    // Runs the preparation of a panel paste (cleaning with the user's rules, each within its time budget) away from
    // the GUI thread, so the panel keeps painting; the paste goes on back on the GUI thread. Inline when unset.
    Executor preparationExecutor;

    // For the Ctrl+V interceptor and capture.
    void advanceStack();
    // Absent when there is nothing to repeat; the completion then never runs.
    bool repeatSequence(std::function<void(PasteOutcome)> completion);
    bool isStackArmed() const override { return stack_.armed; }
    bool isSequenceRunning() const { return sequenceRunning_; }
    bool hasRepeatableSequence() const { return repeatable_.has_value(); }
    std::optional<qint64> repeatableChangeCount() const {
        return repeatable_ ? std::optional<qint64>(repeatable_->changeCount) : std::nullopt;
    }
    const AccessibilityChecking& accessibility() const { return accessibility_; }
    // A new copy ends the stack without putting anything back.
    void endStackWithoutRestoring() override;

signals:
    void stackProgressChanged(std::optional<PasteStackProgress> progress);

private:
    struct SequencedPaste {
        PreparedPaste prepared;
        std::optional<PasteSource> source;
        bool containsFlaggedClip = false;
    };
    struct RepeatableSequence {
        QList<ClipItem> items;
        MultiPasteMode mode;
        qint64 changeCount;
    };

    PasteContext context() const;
    qint64 write(const PreparedPaste& prepared, const std::optional<PasteSource>& source, bool containsFlaggedClip);
    void cancelSequence();
    std::optional<QList<ClipRepresentation>> load(const ClipItem& item) const;
    void finishSingle(const PreparedPaste& prepared, const PasteSource& source,
                      std::function<void(PasteOutcome)> completion);
    QList<SequencedPaste> preparedSteps(const QList<ItemWithRepresentations>& pairs, MultiPasteMode mode,
                                        const PasteContext& ctx) const;
    void deliver(QList<SequencedPaste> steps, const QList<ClipItem>& items, MultiPasteMode mode,
                 std::function<void(PasteOutcome)> completion);
    void deliverNext(quint64 generation, QList<SequencedPaste> remaining, qint64 lastCount,
                     std::optional<QString> frontmostID, QList<ClipItem> items, MultiPasteMode mode);
    void finishSequence(quint64 generation, const QList<ClipItem>& items, MultiPasteMode mode, qint64 lastCount);
    PasteOutcome armStack(const QList<ClipItem>& items);
    std::optional<std::pair<PreparedPaste, PasteSource>> nextStackPaste();
    void restoreSnapshot(const std::optional<PasteboardSnapshot>& snapshot);
    void publishProgress();

    HistoryStoring& history_;
    PasteboardAccessing& pasteboard_;
    const PastePreparing& preparer_;
    const FrontmostAppProviding& frontmost_;
    const AccessibilityChecking& accessibility_;
    KeyEventPosting& keyPoster_;
    Authenticating& authenticator_;
    const SettingsReading& settings_;
    ClipboardPreparationCache& cache_;
    Clock& clock_;

    PasteStack stack_;
    std::optional<PasteStackProgress> stackProgress_;
    bool sequenceRunning_ = false;
    quint64 sequenceGeneration_ = 0;
    TimerHandle sequenceTimer_;
    std::optional<RepeatableSequence> repeatable_;
};

} // namespace vimo
