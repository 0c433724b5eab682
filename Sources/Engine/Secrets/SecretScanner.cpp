#include "Engine/Secrets/SecretScanner.h"

#include "Engine/Secrets/SecretValueFilters.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <unicode/regex.h>

namespace vimo {

struct SecretScanner::Compiled {
    SecretRule rule;
    std::unique_ptr<icu::RegexPattern> regex;
    std::unique_ptr<icu::RegexPattern> closing; // block rules only
    int order = 0;
};

// The match-engine time left for one scan. ICU reports the time spent so far through the match call-back, once per
// time unit, so the last report is what the search used.
struct SecretScanner::Budget {
    int32_t remaining;
    int32_t used = 0;
    bool exhausted = false; // a search stopped at a limit, or found no time left to start

    explicit Budget(int32_t limit) : remaining(limit) {}

    static UBool U_CALLCONV onStep(const void* context, int32_t steps) {
        static_cast<Budget*>(const_cast<void*>(context))->used = steps;
        return true;
    }

    // Prepares a matcher for one search; false when the scan has no time left.
    bool arm(icu::RegexMatcher& m, UErrorCode& status) {
        if (remaining <= 0) {
            exhausted = true;
            return false;
        }
        used = 0;
        m.setTimeLimit(std::min(kRuleTimeLimit, remaining), status);
        m.setStackLimit(kMatchStackLimitBytes, status);
        m.setMatchCallback(onStep, this, status);
        return U_SUCCESS(status);
    }
    void settle(UErrorCode status) {
        remaining -= std::max(used, 1);
        if (U_FAILURE(status))
            exhausted = true;
    }
};

// The part of the text one pass of the rules searches: [from, to). The head is one step whose end counts as the
// end of the text; a whole-text step sees its neighbours (transparent bounds) and owns only the matches that start
// before `owned`, leaving the rest to the next step, which begins there.
struct SecretScanner::Step {
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype owned = 0;
    bool transparent = false;
    // Whole-text steps: where each rule's search goes on, past the matches it found in the step before, so the
    // next step does not find a different match inside one already taken.
    std::vector<qsizetype>* resume = nullptr;
    // Set when a match of this step reaches its end inside the text: it may go on past it.
    bool cut = false;

    bool reachesEnd(qsizetype matchEnd, qsizetype textSize) const {
        return transparent && matchEnd >= to && to < textSize;
    }
};

namespace {

std::unique_ptr<icu::RegexPattern> compileOrDie(const QString& pattern, uint32_t flags, const QString& id) {
    auto p = unicode::compileRegex(pattern, flags);
    if (!p)
        qFatal("Invalid secret rule pattern for id %s", qUtf8Printable(id));
    return p;
}

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool allHexDigits(QStringView v) {
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), isHexDigit);
}

// A whole-value test on one of the filter expressions.
bool matchesWhole(const icu::RegexPattern& pattern, const QString& value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u = unicode::alias(value);
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(u, status));
    if (U_FAILURE(status))
        return false;
    m->setTimeLimit(SecretScanner::kRuleTimeLimit, status);
    const bool found = m->find(status);
    return U_SUCCESS(status) && found;
}

} // namespace

SecretScanner::SecretScanner(const QList<SecretRule>& rules, qsizetype maxScanBytes, int32_t wholeTextTimeLimit)
    : maxScanBytes_(maxScanBytes), wholeTextTimeLimit_(wholeTextTimeLimit) {
    QSet<QByteArray> seen;
    for (int i = 0; i < rules.size(); ++i) {
        const SecretRule& rule = rules[i];
        const uint32_t flags = rule.options == SecretRule::Options::caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
        auto c = std::make_unique<Compiled>();
        c->rule = rule;
        c->order = i;
        if (rule.block) {
            // Zero-width markers, so overlapping openings and closings are all found.
            c->regex = compileOrDie(QStringLiteral("(?=(") + rule.pattern + QStringLiteral("))"), flags, rule.id);
            c->closing = compileOrDie(QStringLiteral("(?=(") + rule.block->closingPattern + QStringLiteral("))"), flags,
                                      rule.id);
        } else {
            c->regex = compileOrDie(rule.pattern, flags, rule.id);
        }
        compiled_.push_back(std::move(c));
        for (const QString& k : rule.keywords) {
            const QByteArray bytes = k.toUtf8();
            if (!seen.contains(bytes)) {
                seen.insert(bytes);
                distinctKeywords_.append(bytes);
            }
        }
    }
    uuid_ = unicode::compileRegex(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"), 0);
    dottedPath_ = unicode::compileRegex(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(?:\\.[A-Za-z_][A-Za-z0-9_]*)+$"), 0);
    Q_ASSERT(uuid_ && dottedPath_);
}

SecretScanner::~SecretScanner() = default;

quint64 SecretScanner::abandonedSearches() const {
    return abandoned_.load();
}

SecretScanner::Head SecretScanner::head(const QString& text) const {
    Head h;
    qsizetype n = unicode::utf8Prefix(text, maxScanBytes_).size();
    if (n > 0 && n < text.size()) {
        // Two ASCII characters other than CR LF always have a cluster boundary between them; anything else asks
        // the break iterator.
        const char16_t before = text[n - 1].unicode(), after = text[n].unicode();
        const bool asciiPair = before < 0x80 && after < 0x80;
        if (!asciiPair || (before == u'\r' && after == u'\n'))
            n = unicode::graphemeFloor(text, n);
    }
    h.utf16Length = n;
    h.lowercasedBytes = QStringView(text).left(n).toUtf8().toLower(); // ASCII only
    return h;
}

QSet<QByteArray> SecretScanner::keywords(const QByteArray& lowercasedHead) const {
    QSet<QByteArray> present;
    for (const QByteArray& k : distinctKeywords_)
        if (memmem(lowercasedHead.constData(), size_t(lowercasedHead.size()), k.constData(), size_t(k.size())))
            present.insert(k);
    return present;
}

QList<SecretMatch> SecretScanner::scan(const QString& text, bool includePasswordContext) const {
    if (text.isEmpty())
        return {};
    const Head h = head(text);
    Budget budget(kScanTimeLimit);
    Step step{0, h.utf16Length, h.utf16Length};
    return matchesOf(candidates(text, h.lowercasedBytes, step, includePasswordContext, budget));
}

std::optional<QList<SecretMatch>> SecretScanner::scanWholeText(const QString& text, bool includePasswordContext) const {
    Budget budget(wholeTextTimeLimit_);
    std::vector<qsizetype> resume(compiled_.size(), 0);
    // Code-point boundaries are enough here: with transparent bounds the expressions see across a step's ends.
    auto boundaryAtOrBefore = [&](qsizetype i) {
        return i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate() ? i - 1 : i;
    };
    QList<Candidate> found;
    qsizetype from = 0;
    while (from < text.size()) {
        const QStringView rest = QStringView(text).sliced(from);
        // At least one code point per step, whatever the byte limit.
        const qsizetype length = std::max(unicode::utf8PrefixLength(rest, maxScanBytes_),
                                          qsizetype(rest.size() > 1 && rest[0].isHighSurrogate() ? 2 : 1));
        const qsizetype to = from + length;
        qsizetype next = to;
        if (to < text.size()) {
            next = boundaryAtOrBefore(to - std::min(kWholeTextStepOverlap, length / 2));
            if (next <= from)
                next = to;
        }
        Step step{from, to, next, true, &resume};
        // Every built-in rule's match holds one of its keywords, so the step that owns a match sees its keyword.
        const QByteArray lowercased = rest.first(length).toUtf8().toLower(); // ASCII only
        found += candidates(text, lowercased, step, includePasswordContext, budget);
        if (budget.exhausted || step.cut)
            return std::nullopt;
        from = next;
    }
    return matchesOf(std::move(found));
}

QList<SecretMatch> SecretScanner::matchesOf(QList<Candidate> candidates) {
    QList<SecretMatch> matches;
    for (const Candidate& c : resolveOverlaps(std::move(candidates)))
        matches.append(SecretMatch{c.kind, c.range});
    return matches;
}

QList<SecretScanner::Candidate> SecretScanner::candidates(const QString& text, const QByteArray& lowercasedBytes,
                                                          Step& step, bool includePasswordContext,
                                                          Budget& budget) const {
    const QSet<QByteArray> present = keywords(lowercasedBytes);
    if (present.isEmpty())
        return {};

    QList<Candidate> candidates;
    for (const auto& c : compiled_) {
        const SecretRule& rule = c->rule;
        if (rule.requiresPasswordContext && !includePasswordContext)
            continue;
        if (!rule.keywords.isEmpty() && std::none_of(rule.keywords.begin(), rule.keywords.end(),
                                                     [&](const QString& k) { return present.contains(k.toUtf8()); }))
            continue;
        const QList<TextRange> ranges =
            rule.block ? blockRanges(*c, text, step, budget) : secretRanges(*c, text, step, budget);
        for (const TextRange& r : ranges) {
            if (r.lower < 0 || r.upper > text.size() || r.isEmpty())
                continue;
            if (!rule.block && !accepts(rule, QStringView(text).mid(r.lower, r.length())))
                continue;
            candidates.append(Candidate{rule.id, r, c->order});
        }
    }
    return candidates;
}

QList<TextRange> SecretScanner::secretRanges(const Compiled& c, const QString& text, Step& step, Budget& budget) const {
    QList<TextRange> ranges;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = unicode::alias(text);
    std::unique_ptr<icu::RegexMatcher> m(c.regex->matcher(input, status));
    if (U_FAILURE(status))
        return ranges;
    const qsizetype start = step.resume ? std::max(step.from, (*step.resume)[size_t(c.order)]) : step.from;
    if (start >= step.owned)
        return ranges;
    // The head's bounds are not transparent: lookarounds stop at its end, as if the text ended there. Set after the
    // limits, since setting the stack limit resets the matcher, region included.
    if (!budget.arm(*m, status) || (m->region(int32_t(start), int32_t(step.to), status), U_FAILURE(status))) {
        abandoned_.fetch_add(1);
        return ranges;
    }
    m->useTransparentBounds(step.transparent);
    m->useAnchoringBounds(!step.transparent);

    QList<int> groups{c.rule.secretGroup};
    groups += c.rule.alternateSecretGroups;
    const int32_t groupCount = m->groupCount();
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t matchStart = m->start(status), matchEnd = m->end(status);
        if (U_FAILURE(status) || matchStart >= step.owned)
            break; // this match and those after it belong to the next step
        if (step.resume)
            (*step.resume)[size_t(c.order)] = matchEnd;
        if (step.reachesEnd(matchEnd, text.size()))
            step.cut = true;
        for (int g : groups) {
            if (g < 0 || g > groupCount)
                continue;
            const int32_t s = m->start(g, status);
            if (U_FAILURE(status) || s < 0)
                continue;
            ranges.append(TextRange{s, m->end(g, status)});
            break;
        }
    }
    budget.settle(status);
    if (U_FAILURE(status))
        abandoned_.fetch_add(1);
    return ranges;
}

QList<TextRange> SecretScanner::markerRanges(const icu::RegexPattern& pattern, const QString& text, const Step& step,
                                             qsizetype startsBefore, Budget& budget) const {
    QList<TextRange> found;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = unicode::alias(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
    if (U_FAILURE(status))
        return found;
    if (!budget.arm(*m, status) || (m->region(int32_t(step.from), int32_t(step.to), status), U_FAILURE(status))) {
        abandoned_.fetch_add(1);
        return found;
    }
    m->useTransparentBounds(step.transparent);
    m->useAnchoringBounds(!step.transparent);
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t s = m->start(1, status);
        const int32_t e = m->end(1, status);
        if (U_FAILURE(status) || m->start(status) >= startsBefore)
            break;
        if (s >= 0)
            found.append(TextRange{s, e});
    }
    budget.settle(status);
    if (U_FAILURE(status))
        abandoned_.fetch_add(1);
    return found;
}

QList<TextRange> SecretScanner::blockRanges(const Compiled& c, const QString& text, Step& step, Budget& budget) const {
    // Openings of this step only; their closings may lie anywhere in it.
    const QList<TextRange> openings = markerRanges(*c.regex, text, step, step.owned, budget);
    if (openings.isEmpty())
        return {};
    const QList<TextRange> closings = markerRanges(*c.closing, text, step, step.to, budget);
    if (closings.isEmpty())
        return {};

    // Body lengths count Unicode scalars: one pass over the UTF-16 units up to the furthest offset needed.
    QList<qsizetype> offsets;
    for (const TextRange& o : openings)
        offsets.append(o.upper);
    for (const TextRange& cl : closings)
        offsets.append(cl.lower);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    QHash<qsizetype, qsizetype> scalarsBefore;
    {
        qsizetype unit = step.from, count = 0;
        for (qsizetype offset : offsets) {
            const qsizetype stop = std::min(offset, text.size());
            for (; unit < stop; ++unit)
                if (!text[unit].isLowSurrogate())
                    ++count;
            scalarsBefore.insert(offset, count);
        }
    }

    const SecretRule::Block& limits = *c.rule.block;
    QList<TextRange> blocks;
    qsizetype cursor = 0;
    qsizetype next = 0;
    for (const TextRange& opening : openings) {
        if (opening.lower < next)
            continue;
        const qsizetype b = scalarsBefore.value(opening.upper);
        while (cursor < closings.size() && scalarsBefore.value(closings[cursor].lower) - b < limits.minBody)
            ++cursor;
        if (cursor == closings.size())
            break;
        if (scalarsBefore.value(closings[cursor].lower) - b <= limits.maxBody) {
            blocks.append(TextRange{opening.lower, closings[cursor].upper});
            next = closings[cursor].upper;
        }
    }
    return blocks;
}

bool SecretScanner::accepts(const SecretRule& rule, QStringView value) const {
    if (rule.minEntropy && ShannonEntropy::bitsPerCharacter(value) < *rule.minEntropy)
        return false;
    const QString v = value.toString();
    const QString lower = v.toLower();
    if (!rule.keyedValue) {
        if (!rule.minEntropy)
            return true;
        if (allHexDigits(value) || matchesWhole(*uuid_, lower) || SecretValueFilters::isPlaceholder(value))
            return false;
        return true;
    }
    if (SecretValueFilters::isPlaceholder(value))
        return false;
    if (matchesWhole(*dottedPath_, v))
        return false;
    if (SecretValueFilters::isCommonWord(value))
        return false;
    if (matchesWhole(*uuid_, lower))
        return false;
    if (rule.rejectsWordLikeValues && SecretValueFilters::isWordLike(value))
        return false;
    return true;
}

QList<SecretScanner::Candidate> SecretScanner::resolveOverlaps(QList<Candidate> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.range.lower != b.range.lower)
            return a.range.lower < b.range.lower;
        if (a.range.upper != b.range.upper)
            return a.range.upper > b.range.upper;
        return a.order < b.order;
    });
    QList<Candidate> kept;
    for (Candidate& c : candidates)
        if (kept.isEmpty() || c.range.lower >= kept.last().range.upper)
            kept.append(std::move(c));
    return kept;
}

} // namespace vimo
