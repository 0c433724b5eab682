#pragma once

#include "Engine/Cleanup/TextEdit.h"

#include <QList>
#include <QString>
#include <vector>

namespace vimo {

// A text that remembers, for every UTF-16 code unit of its current content, which span of the original input it
// stands for, so the cleaner can report which parts of the input were removed or replaced.
//
// The mapping is kept as runs rather than one span per code unit: an untouched stretch maps code unit i to input
// span [base + i, base + i + 1); every code unit of a replacement maps to the same span. A batch of edits rebuilds
// content and runs in one pass, so cleaning a multi-megabyte text stays linear in time and small in memory.
class TrackedText {
public:
    explicit TrackedText(const QString& text);

    // Applies edits whose ranges refer to the current content and do not overlap. Empty ranges are ignored.
    void apply(QList<TextEdit> edits);

    // The current content; ill-formed UTF-16 (a split surrogate pair) reads as U+FFFD.
    QString content() const;
    const QString& input() const { return input_; }

    // Spans of the input touched by applied edits, sorted; overlapping spans merged, touching ones kept apart.
    QList<TextRange> removedRanges() const;

    // One stretch of the current content and the input span its code units stand for.
    struct Run {
        qsizetype length = 0;    // code units of current content in this run
        qsizetype spanStart = 0; // identity: input offset of its first unit; constant: start of the shared span
        qsizetype spanEnd = 0;   // constant runs only
        bool identity = true;

        qsizetype unitStart(qsizetype i) const { return identity ? spanStart + i : spanStart; }
        qsizetype unitEnd(qsizetype i) const { return identity ? spanStart + i + 1 : spanEnd; }
    };

private:
    QString input_;
    QString content_;
    std::vector<Run> runs_;
    std::vector<TextRange> log_;
};

} // namespace vimo
