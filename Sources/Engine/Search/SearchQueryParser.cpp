/*
 * Splits what the user typed into filters and plain search words. The tokens method walks the text
 * by grapheme cluster and, at each word start, tries appToken after an "@" and typeToken
 * otherwise; whatever neither accepts stays ordinary text. The parse method takes its filters from
 * those tokens, cuts their ranges out and joins the remaining words with single spaces. Token
 * ranges are UTF-16 offsets into the original text, while the walking is done in character
 * indexes, with Characters translating between the two.
 */
#include "Engine/Search/SearchQueryParser.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vimo {

// The text as a sequence of characters: character i spans [bounds[i], bounds[i + 1]) in UTF-16 units.
class SearchQueryParser::Characters {
public:
    // Keeps a reference to the text, so the string must outlive this object and stay unchanged, or
    // the boundaries no longer fit it.
    explicit Characters(const QString& text) : text_(text), bounds_(unicode::graphemeBoundaries(text)) {}

    qsizetype count() const { return bounds_.size() - 1; }
    // Also valid for i == count(), where it gives the end of the text; slice and the token ranges
    // rely on that.
    qsizetype offset(qsizetype i) const { return bounds_[i]; }
    const QString& text() const { return text_; }
    QString slice(qsizetype from, qsizetype to) const { return text_.mid(offset(from), offset(to) - offset(from)); }

    // The character's nature is that of its first scalar, as the platform's Character properties have it.
    char32_t firstScalar(qsizetype i) const {
        const QChar c = text_.at(offset(i));
        if (c.isHighSurrogate() && offset(i) + 1 < text_.size() && text_.at(offset(i) + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(c, text_.at(offset(i) + 1));
        return c.unicode();
    }
    bool isWhitespace(qsizetype i) const { return unicode::isWhitespaceOrNewline(firstScalar(i)); }
    // True only for a character of a single UTF-16 unit, so a quote followed by a combining mark
    // does not count as a quote.
    bool is(qsizetype i, char16_t c) const {
        return offset(i + 1) - offset(i) == 1 && text_.at(offset(i)).unicode() == c;
    }
    bool isNameCharacter(qsizetype i) const {
        const auto c = UChar32(firstScalar(i));
        return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
               is(i, u'.') || is(i, u'-');
    }

private:
    const QString& text_;
    QList<qsizetype> bounds_;
};

namespace {

// The root locale keeps keywords independent of the system language: under Turkish rules "IS"
// would not become "is".
QString lowercased(const QString& s) {
    icu::UnicodeString u = unicode::alias(s);
    u.toLower(icu::Locale::getRoot());
    return unicode::fromIcu(u);
}

// Spaces and tabs only (general category Zs and U+0009); line breaks stay.
bool isHorizontalWhitespace(char32_t c) {
    return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

QString trimmedHorizontalWhitespace(const QString& s) {
    const QList<uint> scalars = s.toUcs4();
    qsizetype start = 0;
    qsizetype end = scalars.size();
    while (start < end && isHorizontalWhitespace(scalars[start]))
        ++start;
    while (end > start && isHorizontalWhitespace(scalars[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + start, end - start);
}

} // namespace

// Expects the character at `at` to be "@", which the caller has checked. The range covers the "@"
// and both quotes, while the name leaves them out.
std::optional<SearchQueryParser::Token> SearchQueryParser::appToken(const Characters& t, qsizetype at) {
    const qsizetype n = t.count();
    if (at + 1 >= n)
        return std::nullopt;
    if (t.is(at + 1, u'"')) {
        qsizetype close = at + 2;
        while (close < n && !t.is(close, u'"'))
            ++close;
        // An unclosed quote gives no token at all, so the "@" and what follows remain search text.
        if (close >= n)
            return std::nullopt;
        const QString name = trimmedHorizontalWhitespace(t.slice(at + 2, close));
        if (name.isEmpty())
            return std::nullopt;
        return Token{Token::App{name}, TextRange{t.offset(at), t.offset(close + 1)}};
    }
    // A bare name stops at the first character outside the allowed set: "@my-app_2" yields
    // "my-app", and "_2" stays in the search text.
    qsizetype end = at + 1;
    while (end < n && t.isNameCharacter(end))
        ++end;
    if (end == at + 1)
        return std::nullopt;
    return Token{Token::App{t.slice(at + 1, end)}, TextRange{t.offset(at), t.offset(end)}};
}

// The word runs to the next whitespace and splits at its first colon, so further colons belong to
// the value. "Type:IMAGE" looks up "image"; an unknown kind leaves the whole word as search text.
std::optional<SearchQueryParser::Token> SearchQueryParser::typeToken(const Characters& t, qsizetype at) {
    const qsizetype n = t.count();
    qsizetype end = at;
    while (end < n && !t.isWhitespace(end))
        ++end;
    qsizetype colon = at;
    while (colon < end && !t.is(colon, u':'))
        ++colon;
    if (colon >= end)
        return std::nullopt;
    const QString prefix = lowercased(t.slice(at, colon));
    if (prefix != QLatin1String("is") && prefix != QLatin1String("type") && prefix != QLatin1String("kind"))
        return std::nullopt;
    const std::optional<ClipKind> kind = clipKindFromRawValue(lowercased(t.slice(colon + 1, end)));
    if (!kind)
        return std::nullopt;
    return Token{Token::Type{*kind}, TextRange{t.offset(at), t.offset(end)}};
}

QList<SearchQueryParser::Token> SearchQueryParser::tokens(const QString& text) {
    QList<Token> found;
    if (text.isEmpty())
        return found;
    const Characters t(text);
    const qsizetype n = t.count();
    qsizetype i = 0;
    while (i < n) {
        // Requiring whitespace before the start keeps an "@" inside a word, as in "a@b", from
        // being read as a filter. It also means that text directly after a closing quote cannot
        // start another token.
        const bool canStart = (i == 0 || t.isWhitespace(i - 1)) && !t.isWhitespace(i);
        if (canStart) {
            const std::optional<Token> token = t.is(i, u'@') ? appToken(t, i) : typeToken(t, i);
            if (token) {
                found.append(*token);
                // Tokens end on character boundaries, so the walk resumes at the character that starts there.
                while (i < n && t.offset(i) < token->range.upper)
                    ++i;
                continue;
            }
        }
        ++i;
    }
    return found;
}

// For "foo @mail bar @web" the app is "mail" and the text is "foo bar".
SearchQuery SearchQueryParser::parse(const QString& text) {
    SearchQuery query;
    const QList<Token> found = tokens(text);

    QString remaining;
    qsizetype from = 0;
    for (const Token& token : found) {
        // The first app and the first kind win; later ones are ignored as filters but still
        // removed from the text.
        if (const auto* app = std::get_if<Token::App>(&token.kind); app && !query.app)
            query.app = app->name;
        if (const auto* type = std::get_if<Token::Type>(&token.kind); type && !query.kind)
            query.kind = type->kind;
        // Tokens arrive in text order without overlapping, so one moving offset is enough to copy
        // the gaps between them.
        remaining += text.mid(from, token.range.lower - from);
        remaining += QLatin1Char(' ');
        from = token.range.upper;
    }
    remaining += text.mid(from);

    // Split at whitespace characters and join the words with single spaces.
    const Characters rest(remaining);
    QStringList words;
    qsizetype wordStart = -1;
    // Runs one step past the last character, treating the end as a boundary so that a final word
    // is not lost.
    for (qsizetype i = 0; i <= rest.count(); ++i) {
        const bool boundary = i == rest.count() || rest.isWhitespace(i);
        if (boundary) {
            if (wordStart >= 0)
                words.append(rest.slice(wordStart, i));
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
    query.text = words.join(QLatin1Char(' '));
    return query;
}

} // namespace vimo
