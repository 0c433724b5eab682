/*
 * Finds the matches of one rule in a sample and cuts both the sample and the cleaned text into
 * marked and unmarked pieces. make() walks the matches from left to right and fills both lists
 * side by side, then checks its own result against the text the cleaner produced. The rich text
 * functions only format those pieces and do no matching.
 */
#include "Views/Settings/Logic/RulePreview.h"

#include "Engine/Cleanup/ReplacementTemplate.h"

#include <unicode/regex.h>

namespace vimo {

namespace {

struct Match {
    TextRange range;
    QString replacement;
};

// Absent means the budget ran out. An empty list means no matches, which also covers an empty
// pattern and one that does not compile.
std::optional<QList<Match>> findMatches(const QString& sample, const QString& pattern, CleanupRule::MatchKind matchKind,
                                        const QString& replacement, const RegexBudget& budget) {
    QList<Match> out;
    // Also keeps the loop below finite: an empty pattern would match without moving `from`
    // forward.
    if (pattern.isEmpty())
        return out;
    if (matchKind == CleanupRule::MatchKind::text) {
        qsizetype from = 0;
        while (true) {
            const qsizetype at = sample.indexOf(pattern, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            out.append(Match{{at, at + pattern.size()}, replacement});
            // Continues behind the match, so matches do not overlap: "aa" in "aaa" is found once,
            // at 0.
            from = at + pattern.size();
        }
        return out;
    }
    const std::unique_ptr<icu::RegexPattern> compiled = unicode::compileRegex(pattern);
    if (!compiled)
        return out;
    const std::optional<QList<RegexMatch>> found = budget.matches(*compiled, sample);
    if (!found)
        return std::nullopt;
    if (found->isEmpty())
        return out;
    // One less than the size, since the groups include the whole match. first() relies on the
    // empty check above.
    const ReplacementTemplate expansion(replacement, int(found->first().groups.size() - 1));
    for (const RegexMatch& m : *found) {
        const TextRange r = m.range();
        if (r.lower < 0 || r.upper > sample.size() || r.lower > r.upper)
            continue;
        QString text;
        expansion.appendExpansion(text, sample, m);
        out.append(Match{r, std::move(text)});
    }
    return out;
}

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

std::optional<RulePreview> RulePreview::make(const QString& sample, const QString& pattern,
                                             CleanupRule::MatchKind matchKind, const QString& replacement,
                                             const QString& cleanedText, const RegexBudget& budget) {
    const std::optional<QList<Match>> matches = findMatches(sample, pattern, matchKind, replacement, budget);
    if (!matches)
        return std::nullopt;
    RulePreview p;
    // The end of the last match copied. For "a1b" with "1" replaced by "-", the original becomes
    // a, [1], b and the result a, [-], b. The matches must be in ascending order for this.
    qsizetype cursor = 0;
    for (const Match& m : *matches) {
        const QString before = sample.mid(cursor, m.range.lower - cursor);
        p.original.append({before, false});
        p.result.append({before, false});
        p.original.append({sample.mid(m.range.lower, m.range.length()), true});
        p.result.append({m.replacement, true});
        cursor = m.range.upper;
    }
    const QString rest = sample.mid(cursor);
    p.original.append({rest, false});
    p.result.append({rest, false});
    p.original.removeIf([](const Piece& piece) { return piece.text.isEmpty(); });

    QString joined;
    for (const Piece& piece : p.result)
        joined += piece.text;
    // Compared before the empty pieces go. A match replaced by nothing leaves an empty marked
    // piece, which is then removed from the result but stays visible as struck text in the
    // original.
    if (joined == cleanedText)
        p.result.removeIf([](const Piece& piece) { return piece.text.isEmpty(); });
    else
        p.result = {Piece{cleanedText, false}};
    return p;
}

QString RulePreview::richText(const QList<Piece>& pieces, const QString& changedStyle) {
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Piece& piece : pieces) {
        const QString escaped = piece.text.toHtmlEscaped();
        // Both values go into one arg() call, which substitutes them in a single pass; with
        // chained calls a "%2" inside the style or the sample could be taken for a placeholder.
        // The style is escaped because it sits inside a quoted attribute.
        if (piece.isChanged)
            html += QStringLiteral("<span style=\"%1\">%2</span>").arg(changedStyle.toHtmlEscaped(), escaped);
        else
            html += escaped;
    }
    html += QStringLiteral("</span>");
    return html;
}

QString RulePreview::struckRichText(const QColor& text, const QColor& background) const {
    return richText(
        original,
        QStringLiteral("text-decoration:line-through; color:%1; background-color:%2").arg(css(text), css(background)));
}

QString RulePreview::highlightedRichText(const QColor& background) const {
    return richText(result, QStringLiteral("background-color:%1").arg(css(background)));
}

} // namespace vimo
