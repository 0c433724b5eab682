#pragma once

#include "Models/ClipItem.h"
#include "Models/MultiPasteMode.h"
#include "Models/PasteMode.h"
#include "Models/PasteStackProgress.h"

#include <QList>
#include <QMetaObject>
#include <functional>
#include <optional>

namespace vimo {

// The result of a paste request.
struct PasteOutcome {
    enum class Kind { pasted, stackArmed, copied, nothingPasted };
    Kind kind = Kind::nothingPasted;
    qint64 count = 0; // redacted secrets for `pasted`, clips for `stackArmed`

    static PasteOutcome pasted(qint64 redacted) { return {Kind::pasted, redacted}; }
    static PasteOutcome stackArmed(qint64 clips) { return {Kind::stackArmed, clips}; }
    static PasteOutcome copied() { return {Kind::copied, 0}; }
    static PasteOutcome nothingPasted() { return {Kind::nothingPasted, 0}; }

    friend bool operator==(const PasteOutcome&, const PasteOutcome&) = default;
};

// The paste operations the panel needs. All on the GUI thread; none throws. Completions run on the GUI thread.
class PanelPasting {
public:
    using StackProgressReceiver = std::function<void(std::optional<PasteStackProgress>)>;

    virtual ~PanelPasting() = default;
    virtual void paste(const ClipItem& item, PasteMode mode, std::function<void(PasteOutcome)> completion) = 0;
    virtual PasteOutcome copyOnly(const ClipItem& item) = 0;
    virtual void pasteMultiple(const QList<ClipItem>& items, MultiPasteMode mode,
                               std::function<void(PasteOutcome)> completion) = 0;
    virtual void endStack() = 0;
    virtual std::optional<PasteStackProgress> stackProgress() const = 0;
    // The stack progress as a publisher: `receiver` gets the current value at once, then every new value as it is
    // set, on the GUI thread, until `context` is destroyed or the returned connection is disconnected. Subscribers
    // use the value they are given, not stackProgress(), which may still read the old one while they run.
    virtual QMetaObject::Connection subscribeStackProgress(QObject* context, StackProgressReceiver receiver) = 0;
};

} // namespace vimo
