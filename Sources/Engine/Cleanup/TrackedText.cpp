/*
 * Rewrites a text in batches of edits while keeping track of where each remaining piece came from
 * in the input. A batch walks the old content and its old runs side by side, copies what lies
 * between the edits, and logs the input span behind each replaced range. Both results are built
 * aside and swapped in together at the end, so ranges in the next batch refer to the new content.
 * The log grows across batches and is only sorted and merged when the removed ranges are asked
 * for.
 */
#include "Engine/Cleanup/TrackedText.h"

#include <algorithm>

namespace vimo {

// Run lengths add up to the content's size and no run is empty, so an empty text starts without
// runs.
TrackedText::TrackedText(const QString& text) : input_(text), content_(text) {
    if (!text.isEmpty())
        runs_.push_back(Run{text.size(), 0, 0, true});
}

namespace {

// Walks the runs of the content before a batch, in step with a position in that content.
struct RunCursor {
    const std::vector<TrackedText::Run>* runs;
    size_t index = 0;
    qsizetype offset = 0; // within runs[index]

    // Carries an offset past the end of a run into the runs after it: with lengths 3 and 4, offset
    // 5 at index 0 becomes offset 2 at index 1.
    void normalise() {
        while (index < runs->size() && offset >= (*runs)[index].length) {
            offset -= (*runs)[index].length;
            ++index;
        }
    }
    bool atEnd() {
        normalise();
        return index >= runs->size();
    }
    const TrackedText::Run& run() { return (*runs)[index]; }

    // Copies the mapping of the next n units into `out`.
    void take(qsizetype n, std::vector<TrackedText::Run>& out) {
        while (n > 0 && !atEnd()) {
            const TrackedText::Run& r = run();
            const qsizetype k = std::min(n, r.length - offset);
            TrackedText::Run part = r;
            part.length = k;
            // A piece cut from the middle of an identity run must start at its own input offset; a
            // replacement's pieces keep the shared span.
            if (r.identity)
                part.spanStart = r.spanStart + offset;
            if (!out.empty() && out.back().identity && part.identity &&
                out.back().spanStart + out.back().length == part.spanStart)
                out.back().length += k;
            else
                out.push_back(part);
            offset += k;
            n -= k;
        }
    }
    void skip(qsizetype n) {
        offset += n;
        normalise();
    }
};

} // namespace

void TrackedText::apply(QList<TextEdit> edits) {
    // Ascending order rebuilds the content in one pass; since the ranges do not overlap this gives the same result
    // as applying them from the highest location down.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TextEdit& a, const TextEdit& b) { return a.range.lower < b.range.lower; });

    const qsizetype size = content_.size();
    QString next;
    next.reserve(size);
    std::vector<Run> nextRuns;
    nextRuns.reserve(runs_.size() + 2 * size_t(edits.size()) + 1);
    RunCursor cursor{&runs_};
    qsizetype pos = 0;
    bool changed = false;

    for (const TextEdit& edit : edits) {
        const qsizetype lower = std::clamp(edit.range.lower, qsizetype(0), size);
        const qsizetype upper = std::clamp(edit.range.upper, qsizetype(0), size);
        if (upper <= lower || lower < pos)
            continue; // a pure insertion, or a range that overlaps one already applied
        next.append(QStringView(content_).mid(pos, lower - pos));
        cursor.take(lower - pos, nextRuns);

        cursor.normalise();
        const qsizetype spanStart = cursor.run().unitStart(cursor.offset);
        // Stops on the last replaced unit, not behind it, because that unit may lie in another
        // run. If "bc" in "abcdef" became "X", removing "Xd" from "aXdef" starts at X's span start
        // 1 and ends at d's span end 4, which logs [1, 4).
        cursor.skip(upper - lower - 1);
        const qsizetype spanEnd = cursor.run().unitEnd(cursor.offset);
        cursor.skip(1);
        log_.push_back(TextRange{spanStart, spanEnd});

        next.append(edit.replacement);
        if (!edit.replacement.isEmpty())
            nextRuns.push_back(Run{edit.replacement.size(), spanStart, spanEnd, false});
        pos = upper;
        changed = true;
    }
    if (!changed)
        return;
    next.append(QStringView(content_).mid(pos));
    cursor.take(size - pos, nextRuns);
    content_ = std::move(next);
    runs_ = std::move(nextRuns);
}

QString TrackedText::content() const {
    if (content_.isValidUtf16())
        return content_;
    // Each stray surrogate is exchanged for one unit, so offsets found in the returned text also
    // fit the raw content that apply() edits.
    QString fixed = content_;
    QChar* d = fixed.data();
    const qsizetype n = fixed.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        else if (d[i].isSurrogate())
            d[i] = QChar::ReplacementCharacter;
    }
    return fixed;
}

QList<TextRange> TrackedText::removedRanges() const {
    std::vector<TextRange> spans = log_;
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TextRange& a, const TextRange& b) { return a.lower < b.lower; });
    QList<TextRange> merged;
    for (const TextRange& s : spans) {
        // The larger end is kept because a span may lie inside the previous one: [2, 5), [3, 4),
        // [5, 6) gives [2, 5), [5, 6).
        if (!merged.isEmpty() && s.lower < merged.back().upper)
            merged.back().upper = std::max(merged.back().upper, s.upper);
        else
            merged.append(s);
    }
    return merged;
}

} // namespace vimo
