/*
 * Finds sender headers and bracketed times with three fixed patterns and cuts them out of a
 * TrackedText through lists of edits. Each search runs under the caller's RegexBudget, and a
 * time-out is reported with a count of 0. When both removals are wanted, removeSenders has to come
 * first: removeTimestamps would reduce the header "Ann  [10:42 AM]" to "Ann", which the header
 * pattern no longer matches.
 */
#include "Engine/Cleanup/ChatCleanupRules.h"

#include <QtGlobal>
#include <unicode/regex.h>

namespace vimo::ChatCleanupRules {

namespace {

// The patterns are fixed; failing to compile one is a programming error.
const icu::RegexPattern* compileBuiltIn(const char16_t* source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    icu::RegexPattern* p = icu::RegexPattern::compile(icu::UnicodeString(source), 0, parseError, status);
    if (U_FAILURE(status) || !p)
        qFatal("built-in chat pattern does not compile: %s", u_errorName(status));
    return p;
}

} // namespace

const icu::RegexPattern& senderHeader() {
    // Compiled once, on the first call, and kept for the life of the program.
    static const icu::RegexPattern* p =
        compileBuiltIn(uR"((?m)^\S.*?[ \t]{2}\[\d{1,2}:\d{2}(?: ?[AP]M)?\][ \t]*+(?:\r?\n|\z))");
    return *p;
}

const icu::RegexPattern& trailingTimestamp() {
    static const icu::RegexPattern* p =
        compileBuiltIn(uR"((?m)^(\S.*?)(?<![ \t])[ \t]++\[\d{1,2}:\d{2}(?: ?[AP]M)?\][ \t]*+$)");
    return *p;
}

const icu::RegexPattern& leadingTimestamp() {
    static const icu::RegexPattern* p = compileBuiltIn(uR"((?m)^(\S+)[ \t]++\[\d{1,2}:\d{2}(?: ?[AP]M)?\](?=\S))");
    return *p;
}

Outcome removeSenders(TrackedText& text, const RegexBudget& budget) {
    const std::optional<QList<RegexMatch>> matches = budget.matches(senderHeader(), text.content());
    if (!matches)
        return {0, true};
    QList<TextEdit> edits;
    edits.reserve(matches->size());
    // The match includes the line break, so no empty line stays behind.
    for (const RegexMatch& m : *matches)
        edits.append(TextEdit{m.range(), {}});
    text.apply(std::move(edits));
    return {matches->size(), false};
}

Outcome removeTimestamps(TrackedText& text, const RegexBudget& budget) {
    // Kept so that a time-out in the second pass can undo the first.
    const TrackedText onEntry = text;

    const std::optional<QList<RegexMatch>> trailing = budget.matches(trailingTimestamp(), text.content());
    if (!trailing)
        return {0, true};
    QList<TextEdit> edits;
    edits.reserve(trailing->size());
    // Cuts from the end of group 1 to the end of the match: "hello [10:42]" becomes "hello".
    for (const RegexMatch& m : *trailing)
        edits.append(TextEdit{{m.group(1).upper, m.range().upper}, {}});
    text.apply(std::move(edits));

    const QString content = text.content();
    const std::optional<QList<RegexMatch>> leading = budget.matches(leadingTimestamp(), content);
    if (!leading) {
        text = onEntry;
        return {0, true};
    }
    // Follows the text's own line ends, with CR LF winning if it occurs anywhere.
    const QString lineBreak = content.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    edits.clear();
    edits.reserve(leading->size());
    // The time becomes a line break between sender and message: "Ann [10:42]hi" turns into "Ann"
    // and "hi" on two lines.
    for (const RegexMatch& m : *leading)
        edits.append(TextEdit{{m.group(1).upper, m.range().upper}, lineBreak});
    text.apply(std::move(edits));
    return {trailing->size() + leading->size(), false};
}

} // namespace vimo::ChatCleanupRules
