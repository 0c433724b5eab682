#pragma once

#include "Protocols/PanelPasting.h"

#include <QObject>

namespace vimo::test {

// A paster that records what the panel asks of it and answers with set outcomes. Single pastes and multi-pastes
// complete at once unless `holdCompletions` is set; held completions wait in `pending` until the test runs them.
class FakePanelPaster final : public QObject, public PanelPasting {
    Q_OBJECT
public:
    struct PasteCall {
        ClipItem item;
        PasteMode mode;
    };
    struct MultiCall {
        QList<ClipItem> items;
        MultiPasteMode mode;
    };

    PasteOutcome pasteOutcome = PasteOutcome::pasted(0);
    PasteOutcome copyOutcome = PasteOutcome::copied();
    PasteOutcome multiOutcome = PasteOutcome::pasted(0);
    bool holdCompletions = false;

    QList<PasteCall> pastes;
    QList<ClipItem> copies;
    QList<MultiCall> multis;
    int endStackCalls = 0;
    QList<std::function<void()>> pending;

    void paste(const ClipItem& item, PasteMode mode, std::function<void(PasteOutcome)> completion) override {
        pastes.append({item, mode});
        finish([outcome = pasteOutcome, completion] { completion(outcome); });
    }
    PasteOutcome copyOnly(const ClipItem& item) override {
        copies.append(item);
        return copyOutcome;
    }
    void pasteMultiple(const QList<ClipItem>& items, MultiPasteMode mode,
                       std::function<void(PasteOutcome)> completion) override {
        multis.append({items, mode});
        finish([outcome = multiOutcome, completion] { completion(outcome); });
    }
    // Like the service: the stack ends and no progress is published any more.
    void endStack() override {
        ++endStackCalls;
        setStackProgress(std::nullopt);
    }
    std::optional<PasteStackProgress> stackProgress() const override { return progress_; }
    QMetaObject::Connection subscribeStackProgress(QObject* context, StackProgressReceiver receiver) override {
        if (!context || !receiver)
            return {};
        receiver(progress_);
        return connect(this, &FakePanelPaster::stackProgressChanged, context, std::move(receiver));
    }

    // Publishes a new progress the way the service does: only a change is published.
    void setStackProgress(std::optional<PasteStackProgress> progress) {
        if (progress == progress_)
            return;
        progress_ = progress;
        emit stackProgressChanged(progress);
    }
    // Runs the oldest held completion; false when none is held.
    bool completeNext() {
        if (pending.isEmpty())
            return false;
        pending.takeFirst()();
        return true;
    }

signals:
    void stackProgressChanged(std::optional<PasteStackProgress> progress);

private:
    void finish(std::function<void()> run) {
        if (holdCompletions)
            pending.append(std::move(run));
        else
            run();
    }

    std::optional<PasteStackProgress> progress_;
};

} // namespace vimo::test
