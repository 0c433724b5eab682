#include "Engine/Cleanup/StyleSheetFilter.h"

#include "Engine/Cleanup/HTMLColourStripper.h"
#include "Engine/Cleanup/StyleAttributeFilter.h"

#include <vector>

namespace vimo::StyleSheetFilter {

using StyleAttributeFilter::isSpace;

bool isMonospace(QByteArrayView selector) {
    const QSet<QByteArray>& tags = HTMLColourStripper::monospaceTags();
    qsizetype i = 0;
    const qsizetype n = selector.size();
    auto isWordChar = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    while (i < n) {
        while (i < n && !isWordChar(selector[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && isWordChar(selector[i]))
            ++i;
        if (i > start && tags.contains(StyleAttributeFilter::asciiLower(selector.sliced(start, i - start))))
            return true;
    }
    return false;
}

namespace {

// Index just past a quoted string or comment starting at `i`, or `i` when none starts there.
qsizetype skipStringOrComment(QByteArrayView s, qsizetype i) {
    const qsizetype n = s.size();
    const char c = s[i];
    if (c == '"' || c == '\'') {
        qsizetype j = i + 1;
        while (j < n && s[j] != c)
            j += (s[j] == '\\') ? 2 : 1;
        return std::min(j + 1, n);
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        const qsizetype close = s.sliced(i + 2).indexOf("*/");
        return close < 0 ? n : i + 2 + close + 2;
    }
    return i;
}

QByteArray filteredBody(QByteArrayView body, const QSet<QByteArray>& properties) {
    qsizetype lead = 0;
    qsizetype tail = body.size();
    while (lead < tail && isSpace(body[lead]))
        ++lead;
    while (tail > lead && isSpace(body[tail - 1]))
        --tail;
    const QByteArrayView inner = body.sliced(lead, tail - lead);
    const QByteArray result = StyleAttributeFilter::filter(inner, properties);
    if (result == inner)
        return body.toByteArray();
    QByteArray out;
    out.reserve(body.size());
    out.append(body.first(lead));
    out.append(result);
    out.append(body.sliced(tail));
    return out;
}

} // namespace

QByteArray filter(QByteArrayView s, bool removeColours, bool removeFonts) {
    QSet<QByteArray> general;
    QSet<QByteArray> monospace;
    if (removeColours) {
        general.unite(HTMLColourStripper::colourProperties());
        monospace.unite(HTMLColourStripper::colourProperties());
    }
    if (removeFonts)
        general.unite(HTMLColourStripper::fontProperties());

    // One pass with an explicit stack of open blocks. A block's body is filtered when its "}" arrives, unless a
    // nested block showed it to be a group of rules (a media query), whose text between rules is kept as it is.
    // "@font-face" blocks and blocks nested beyond the depth limit are copied unchanged, braces and all.
    struct Frame {
        bool monospace;
        bool leaf;
    };
    std::vector<Frame> frames;
    frames.reserve(maxDepth);
    qsizetype rawDepth = 0; // open braces inside the block being copied unchanged
    qsizetype rawStart = 0;

    QByteArray out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    qsizetype written = 0;
    qsizetype i = 0;
    while (i < n) {
        if (const qsizetype past = skipStringOrComment(s, i); past != i) {
            i = past;
            continue;
        }
        const char c = s[i];
        if (c == '{') {
            if (rawDepth > 0) {
                ++rawDepth;
            } else {
                const QByteArrayView prelude = s.sliced(written, i - written);
                out.append(prelude);
                if (!frames.empty())
                    frames.back().leaf = false;
                if (int(frames.size()) >= maxDepth ||
                    StyleAttributeFilter::asciiLower(prelude).contains("@font-face")) {
                    rawDepth = 1;
                    rawStart = i;
                } else {
                    out.append('{');
                    frames.push_back(Frame{isMonospace(prelude), true});
                    written = i + 1;
                }
            }
        } else if (c == '}') {
            if (rawDepth > 0) {
                if (--rawDepth == 0) {
                    out.append(s.sliced(rawStart, i + 1 - rawStart));
                    written = i + 1;
                }
            } else if (!frames.empty()) {
                const Frame f = frames.back();
                frames.pop_back();
                const QByteArrayView body = s.sliced(written, i - written);
                if (f.leaf)
                    out.append(filteredBody(body, f.monospace ? monospace : general));
                else
                    out.append(body);
                out.append('}');
                written = i + 1;
            }
        }
        ++i;
    }
    // An unclosed block runs to the end of the sheet.
    if (rawDepth > 0)
        out.append(s.sliced(rawStart));
    else if (!frames.empty() && frames.back().leaf)
        out.append(filteredBody(s.sliced(written), frames.back().monospace ? monospace : general));
    else
        out.append(s.sliced(written));
    return out;
}

} // namespace vimo::StyleSheetFilter
