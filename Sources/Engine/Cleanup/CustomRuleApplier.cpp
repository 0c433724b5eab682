/*
 * Applies user rules one after another to a running text. Each enabled rule that fits the source
 * application runs as a literal replacement or as a regular expression; the latter rebuilds the
 * text from its matches. A rule that does not compile or times out leaves the text alone, and the
 * next rule still runs.
 */
#include "Engine/Cleanup/CustomRuleApplier.h"

#include "Engine/Cleanup/ReplacementTemplate.h"
#include "Platform/AppIdentity.h"

#include <unicode/regex.h>

namespace vimo {

namespace {

bool appliesTo(const CleanupRule& rule, const std::optional<QString>& sourceBundleID) {
    if (rule.scope.isAnyApp())
        return true;
    return AppIdentity::same(sourceBundleID, rule.scope.app->bundleID);
}

} // namespace

CustomRuleApplier::Output CustomRuleApplier::apply(const QList<CleanupRule>& rules, const QString& text,
                                                   const std::optional<QString>& sourceBundleID) const {
    Output out{text, {}, {}};
    // Checked once, on the incoming text; growth caused by the rules is not measured again.
    if (unicode::utf8Length(text) > maxTextUtf8Bytes)
        return out;

    for (const CleanupRule& rule : rules) {
        // An empty literal pattern would match between all characters, so it is skipped.
        if (!rule.isEnabled || !appliesTo(rule, sourceBundleID) || rule.pattern.isEmpty())
            continue;
        const QString before = out.text;
        if (rule.matchKind == CleanupRule::MatchKind::text) {
            out.text.replace(rule.pattern, rule.replacement, Qt::CaseSensitive);
        } else {
            const std::unique_ptr<icu::RegexPattern> pattern = unicode::compileRegex(rule.pattern);
            if (!pattern)
                continue; // the rule editor has already said why
            const std::optional<QList<RegexMatch>> matches = budget.matches(*pattern, before);
            if (!matches) {
                out.timedOutRuleIDs.append(rule.id);
                continue;
            }
            if (matches->isEmpty())
                continue;
            // groups also holds the whole match at index 0, hence the minus one.
            const ReplacementTemplate replacement(rule.replacement, int(matches->first().groups.size() - 1));
            QString rebuilt;
            rebuilt.reserve(before.size());
            qsizetype pos = 0;
            // Copies the gap before each match, then its expansion. Offsets refer to before, which
            // must stay unchanged: with "a1b2" and digits replaced by "#", the pieces are "a",
            // "#", "b", "#".
            for (const RegexMatch& m : *matches) {
                const TextRange r = m.range();
                rebuilt.append(QStringView(before).mid(pos, r.lower - pos));
                replacement.appendExpansion(rebuilt, before, m);
                pos = r.upper;
            }
            rebuilt.append(QStringView(before).mid(pos));
            out.text = std::move(rebuilt);
        }
        // A rule that matched but put back the same text is not listed.
        if (out.text != before)
            out.appliedRuleIDs.append(rule.id);
    }
    return out;
}

} // namespace vimo
