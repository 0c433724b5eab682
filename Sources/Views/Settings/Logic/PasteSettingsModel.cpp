/*
 * Turns the store's merge separator into a picker choice and a free text, and limits how often
 * typed text reaches the store. An edit lands in pending_, which separator() prefers to the stored
 * value, so the pane shows what was typed before it is written. flushCustomSeparator() is the one
 * place that empties pending_, and it runs from an edit, from the timer, before a picker choice
 * and on destruction.
 */
#include "Views/Settings/Logic/PasteSettingsModel.h"

namespace vimo {

PasteSettingsModel::PasteSettingsModel(SettingsStore& store, AppListing& appList, const AppInstallChecking& installed,
                                       Clock& clock, double customWriteInterval, QObject* parent)
    : SettingsPaneModel(store, parent),
      aiApps_(std::make_unique<AppListModel>(store, appList, installed, &VimoSettings::aiApps)), clock_(clock),
      interval_(customWriteInterval) {}

PasteSettingsModel::~PasteSettingsModel() {
    flushCustomSeparator();
}

SeparatorChoice PasteSettingsModel::choiceOf(const MergeSeparator& separator) {
    switch (separator.kind) {
    case MergeSeparator::Kind::newLine:
        return SeparatorChoice::newLine;
    case MergeSeparator::Kind::blankLine:
        return SeparatorChoice::blankLine;
    case MergeSeparator::Kind::space:
        return SeparatorChoice::space;
    case MergeSeparator::Kind::comma:
        return SeparatorChoice::comma;
    case MergeSeparator::Kind::custom:
        return SeparatorChoice::custom;
    }
    // Reached only by a kind outside the cases above; it then reads as a new line.
    return SeparatorChoice::newLine;
}

MergeSeparator PasteSettingsModel::separator() const {
    return pending_ ? MergeSeparator::custom(*pending_) : store().snapshot().mergeSeparator;
}

SettingsBinding<SeparatorChoice> PasteSettingsModel::separatorBinding() {
    return {[this] { return separatorChoice(); }, [this](const SeparatorChoice& c) { selectSeparator(c); }};
}

void PasteSettingsModel::selectSeparator(SeparatorChoice choice) {
    // Must come first: a timer still waiting would otherwise write the typed text over the choice
    // made here.
    flushCustomSeparator();
    MergeSeparator next;
    switch (choice) {
    case SeparatorChoice::newLine:
        next = MergeSeparator::newLine();
        break;
    case SeparatorChoice::blankLine:
        next = MergeSeparator::blankLine();
        break;
    case SeparatorChoice::space:
        next = MergeSeparator::space();
        break;
    case SeparatorChoice::comma:
        next = MergeSeparator::comma();
        break;
    case SeparatorChoice::custom:
        // Read and written under the store's lock: a custom text of its own stays.
        store().update([](VimoSettings& s) {
            // Sees the text just flushed. A stored "; " stays, while an empty custom text or a
            // fixed separator becomes the default " | ".
            if (s.mergeSeparator.kind != MergeSeparator::Kind::custom || s.mergeSeparator.customText.isEmpty())
                s.mergeSeparator = MergeSeparator::custom(defaultCustomSeparator());
        });
        return;
    }
    set(&VimoSettings::mergeSeparator, next);
}

QString PasteSettingsModel::customSeparatorText() const {
    const MergeSeparator s = separator();
    return s.kind == MergeSeparator::Kind::custom ? s.customText : QString();
}

void PasteSettingsModel::editCustomSeparator(const QString& text) {
    pending_ = text;
    if (flushTimer_.isActive())
        return; // the scheduled write takes the newest text
    const double now = clock_.now();
    // With an interval of 0.1, a write at 10.00 and an edit at 10.03 leave about 0.07 seconds to
    // wait; the first edit has no earlier write and waits 0.
    const double wait = lastWrite_ ? interval_ - (now - *lastWrite_) : 0;
    if (wait <= 0) {
        flushCustomSeparator();
        return;
    }
    flushTimer_ = clock_.schedule(wait, this, [this] { flushCustomSeparator(); });
}

void PasteSettingsModel::flushCustomSeparator() {
    flushTimer_.cancel();
    if (!pending_)
        return;
    const MergeSeparator next = MergeSeparator::custom(*pending_);
    // Emptied before the write, so a flush entered again from within it finds nothing left to do.
    pending_.reset();
    set(&VimoSettings::mergeSeparator, next);
    // From the end of the write, so the preparations it sets off are a whole interval apart however long it took.
    lastWrite_ = clock_.now();
}

} // namespace vimo
