/*
 * Turns a rule's pattern into either no message or one sentence saying what is wrong with it. ICU
 * alone decides whether a regular expression is valid; only after a failed compile does diagnose()
 * run scan() over the text and weigh its finding against ICU's error code. The scan is a rough
 * reading, so its result picks a phrase but never rejects a pattern. Nothing is kept between
 * calls.
 */
#include "Engine/Cleanup/PatternValidator.h"

#include "Core/Unicode.h"

#include <unicode/regex.h>

namespace vimo {

namespace {

enum class Reason {
    none,
    trailingBackslash,
    unmatchedClosingParenthesis,
    nothingToRepeat,
    unclosedBracket,
    unclosedParenthesis,
    badEscape,
};

QString phrase(Reason r) {
    switch (r) {
    case Reason::trailingBackslash:
        return QStringLiteral("the pattern ends with a backslash");
    case Reason::unmatchedClosingParenthesis:
        return QStringLiteral("a closing parenthesis has no matching opening one");
    case Reason::nothingToRepeat:
        return QStringLiteral("a quantifier such as * or + has nothing to repeat");
    case Reason::unclosedBracket:
        return QStringLiteral("a bracket is not closed");
    case Reason::unclosedParenthesis:
        return QStringLiteral("a parenthesis is not closed");
    case Reason::badEscape:
        return QString::fromUtf8("an escape sequence isn\u2019t valid");
    case Reason::none:
        break;
    }
    return {};
}

// A left-to-right reading of the pattern that names the first plain mistake a user is likely to have made.
Reason scan(const QString& p) {
    int parens = 0;
    int brackets = 0;
    // True once something stands before the current position that a quantifier could apply to;
    // false at the start, after "(" and after "|".
    bool canRepeat = false;
    bool suspectEscape = false;
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c == u'\\') {
            if (i + 1 >= n)
                return Reason::trailingBackslash;
            const QChar e = p[i + 1];
            // These escapes need more than one letter or refer to a group, so they can be
            // malformed. They are only noted, because many are valid and a later structural
            // mistake is the better explanation.
            if (QStringView(u"kpPxuc").contains(e) || (e >= u'1' && e <= u'9'))
                suspectEscape = true;
            ++i;
            canRepeat = true;
            continue;
        }
        // Inside a set, parentheses and quantifiers are literals. Sets nest in ICU, so "[a[b]"
        // ends with brackets at 1 and counts as unclosed.
        if (brackets > 0) {
            if (c == u'[')
                ++brackets;
            else if (c == u']' && --brackets == 0)
                canRepeat = true;
            continue;
        }
        switch (c.unicode()) {
        case u'[':
            brackets = 1;
            break;
        case u'(':
            ++parens;
            canRepeat = false;
            // The "?" here opens a group prefix and is no quantifier. Skipping the prefix leaves
            // canRepeat false, so "(?:*a)" still stops at the "*".
            if (i + 1 < n && p[i + 1] == u'?') {
                ++i;
                if (i + 1 < n && QStringView(u":=!").contains(p[i + 1]))
                    ++i;
            }
            break;
        case u')':
            if (--parens < 0)
                return Reason::unmatchedClosingParenthesis;
            canRepeat = true;
            break;
        case u'|':
            canRepeat = false;
            break;
        case u'*':
        case u'+':
        case u'?':
            // canRepeat stays true after a quantifier, so the lazy "a+?" and possessive "a++"
            // pass.
            if (!canRepeat)
                return Reason::nothingToRepeat;
            break;
        default:
            canRepeat = true;
        }
    }
    if (brackets > 0)
        return Reason::unclosedBracket;
    if (parens > 0)
        return Reason::unclosedParenthesis;
    if (suspectEscape)
        return Reason::badEscape;
    return Reason::none;
}

bool isParenthesisReason(Reason r) {
    return r == Reason::unclosedParenthesis || r == Reason::unmatchedClosingParenthesis;
}

} // namespace

std::optional<QString> PatternValidator::diagnose(const QString& pattern, int icuErrorCode) {
    // ICU's error code says what kind of fault it is; the reading of the pattern says which phrase fits it. When the
    // two do not agree on a kind, no phrase is given rather than a misleading one.
    const Reason read = scan(pattern);
    Reason chosen = Reason::none;
    switch (UErrorCode(icuErrorCode)) {
    case U_REGEX_MISMATCHED_PAREN:
        if (isParenthesisReason(read))
            chosen = read;
        break;
    // This code names a single fault, so the reading isn't consulted.
    case U_REGEX_MISSING_CLOSE_BRACKET:
        chosen = Reason::unclosedBracket;
        break;
    case U_REGEX_RULE_SYNTAX:
        if (read == Reason::nothingToRepeat)
            chosen = read;
        break;
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
    case U_REGEX_PROPERTY_SYNTAX:
    case U_REGEX_INVALID_BACK_REF:
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
        // A final backslash gets its own, more exact phrase; other readings fall back to the
        // general one.
        chosen = read == Reason::trailingBackslash ? read : Reason::badEscape;
        break;
    default:
        break;
    }
    if (chosen == Reason::none)
        return std::nullopt;
    return phrase(chosen);
}

std::optional<QString> PatternValidator::validationError(const QString& pattern, CleanupRule::MatchKind matchKind) {
    if (pattern.isEmpty())
        return QStringLiteral("Enter text to find.");
    // Literal text is never compiled, so "a(" is accepted here.
    if (matchKind == CleanupRule::MatchKind::text)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (unicode::compileRegex(pattern, 0, &status))
        return std::nullopt;
    const QString prefix = QString::fromUtf8("This pattern isn\u2019t valid: ");
    if (const std::optional<QString> reason = diagnose(pattern, int(status)))
        return prefix + *reason + u'.';
    return prefix + QStringLiteral("check its syntax.");
}

} // namespace vimo
