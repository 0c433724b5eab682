/*
 * Works out a clip's kind, title and image size from its representations, trusting the most
 * specific evidence first. classify() decodes the text once, then tries file, image, link, colour
 * and rich text in that order, with plain text as what remains. The textual kinds share one title
 * built by textTitle(), while files and images make their own. rowTitle() is a separate step that
 * takes a finished title and the source application. Nothing here keeps state between calls except
 * the compiled patterns, each built on first use and then reused.
 */
#include "Engine/Capture/ClipClassifier.h"

#include "Core/Unicode.h"
#include "Engine/Capture/CharacterPrefix.h"
#include "Engine/Capture/FileURLList.h"
#include "Engine/Capture/Utf8Text.h"
#include "Models/PasteboardType.h"
#include "Platform/AppIdentity.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <unicode/regex.h>

namespace vimo {

namespace {

// Patterns are fixed in the code, so one that fails to compile is a programming error and ends the
// process instead of silently matching nothing.
std::unique_ptr<icu::RegexPattern> compile(const QString& pattern, uint32_t flags) {
    auto p = unicode::compileRegex(pattern, flags);
    if (!p)
        qFatal("Invalid classifier pattern");
    return p;
}

// The optional leading space belongs to the token, so cutting " [9:41 AM]" out of "Ann [9:41 AM]
// hi" leaves "Ann hi" with a single space.
const icu::RegexPattern& slackTimeToken() {
    static const auto p = compile(QStringLiteral(R"re( ?\[\d{1,2}:\d{2}(?: ?[AP]M)?\])re"), 0);
    return *p;
}

QString number() {
    return QStringLiteral("[0-9]+(?:\\.[0-9]+)?%?");
}

const icu::RegexPattern& hexColor() {
    static const auto p =
        compile(QStringLiteral("^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$"), UREGEX_CASE_INSENSITIVE);
    return *p;
}

const icu::RegexPattern& hexLetter() {
    static const auto p = compile(QStringLiteral("[a-f]"), UREGEX_CASE_INSENSITIVE);
    return *p;
}

// Separators may be commas or white space, and the alpha part is optional after a comma or slash:
// "rgb(1, 2, 3)" and "rgba(1 2 3 / 50%)" both match.
const icu::RegexPattern& rgbColor() {
    static const auto p = compile(QStringLiteral("^rgba?\\(\\s*") + number() + QStringLiteral("\\s*[,\\s]\\s*") +
                                      number() + QStringLiteral("\\s*[,\\s]\\s*") + number() +
                                      QStringLiteral("\\s*(?:[,/]\\s*") + number() + QStringLiteral("\\s*)?\\)$"),
                                  UREGEX_CASE_INSENSITIVE);
    return *p;
}

const icu::RegexPattern& hslColor() {
    static const auto p = compile(
        QStringLiteral(
            "^hsla?\\(\\s*[0-9]+(?:\\.[0-9]+)?(?:deg)?\\s*[,\\s]\\s*[0-9.]+%\\s*[,\\s]\\s*[0-9.]+%\\s*(?:[,/]\\s*") +
            number() + QStringLiteral("\\s*)?\\)$"),
        UREGEX_CASE_INSENSITIVE);
    return *p;
}

bool found(const icu::RegexPattern& pattern, const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it must be a named local that
    // outlives the matcher.
    const icu::UnicodeString input = unicode::alias(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
    if (U_FAILURE(status))
        return false;
    const bool hit = m->find(status);
    return U_SUCCESS(status) && hit;
}

const ClipRepresentation* first(const QList<ClipRepresentation>& reps, const QString& type) {
    for (const ClipRepresentation& r : reps)
        if (r.uti == type)
            return &r;
    return nullptr;
}

bool isWhite(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= 0x09 && u <= 0x0d);
    return unicode::isWhitespaceOrNewline(u);
}

// Trailing slashes go first, so "/a/b/" gives "b"; the root stays "/", and a text without a slash
// comes back whole because lastIndexOf() then yields -1.
QString lastPathComponent(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return p;
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString ClipClassifier::chatApplicationBundleID() {
    return QStringLiteral("com.tinyspeck.slackmacgap");
}

ClipClassification ClipClassifier::classify(const QList<ClipRepresentation>& representations) {
    std::optional<QString> text;
    if (const auto* plain = first(representations, PasteboardType::plainText()))
        text = decodeUTF8(plain->data);
    // The URL flavour stands in only when plain text is absent or does not decode.
    if (!text)
        if (const auto* url = first(representations, PasteboardType::url()))
            text = decodeUTF8(url->data);

    // A file URL outranks the rest, so a copied file that also brings a picture or its name as
    // text is still a file.
    ClipClassification c;
    if (const auto* file = first(representations, PasteboardType::fileURL())) {
        c.kind = ClipKind::file;
        c.title = fileTitle(file->data, text);
        return c;
    }
    // The first image in list order settles the result, even if its size can't be read; later
    // images are not tried.
    for (const ClipRepresentation& r : representations) {
        if (!PasteboardType::imageTypes().contains(r.uti))
            continue;
        c.kind = ClipKind::image;
        if (const auto size = pixelSize(r.data)) {
            c.title = QStringLiteral("Image \u00b7 %1 \u00d7 %2").arg(size->width()).arg(size->height());
            c.imageWidth = size->width();
            c.imageHeight = size->height();
        } else {
            c.title = QStringLiteral("Image");
        }
        return c;
    }

    // Set before the kind is known, as every remaining branch uses it; without text the title is
    // built from an empty string.
    c.title = textTitle(text.value_or(QString()));
    // Link and colour are tested before the rich flavours, so a web address copied along with HTML
    // counts as a link.
    if (text) {
        if (isSingleWebURL(*text)) {
            c.kind = ClipKind::link;
            return c;
        }
        if (isColor(*text)) {
            c.kind = ClipKind::color;
            return c;
        }
    }
    if (first(representations, PasteboardType::rtf()) || first(representations, PasteboardType::html())) {
        c.kind = ClipKind::rich;
        return c;
    }
    c.kind = ClipKind::text;
    return c;
}

// The first cut bounds the work of collapsing white space in a huge clip; the second sets the
// final length. A text of 10,000 characters is cut to 2,400, collapsed, then cut to 300.
QString ClipClassifier::textTitle(const QString& text) {
    return unicode::graphemePrefix(unicode::collapsedWhitespace(characterPrefix(text, kTitleSourceCharacters)),
                                   kTitleMaxCharacters);
}

QString ClipClassifier::rowTitle(const QString& title, const std::optional<QString>& sourceBundleID) {
    if (!AppIdentity::same(sourceBundleID, chatApplicationBundleID()) || !title.contains(QLatin1Char('[')))
        return title;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = unicode::alias(title);
    std::unique_ptr<icu::RegexMatcher> m(slackTimeToken().matcher(input, status));
    if (U_FAILURE(status))
        return title;
    QString out;
    qsizetype cursor = 0;
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t s = m->start(status), e = m->end(status);
        // Match offsets count UTF-16 units, as QString does, so they index the title directly. In
        // "Ann [9:41 AM] hi" the match spans 3 to 13: "Ann" is kept here and " hi" is added after
        // the loop.
        out.append(QStringView(title).mid(cursor, s - cursor));
        cursor = e;
    }
    // A matching error gives back the untouched title, not a half-built one.
    if (U_FAILURE(status))
        return title;
    out.append(QStringView(title).mid(cursor));
    return unicode::collapsedWhitespace(out);
}

// Falls back in steps: the title made from the URL list, then the last path part of the clip's
// text, then the word "File".
QString ClipClassifier::fileTitle(const QByteArray& fileURLData, const std::optional<QString>& fallback) {
    if (const auto t = FileURLList::title(FileURLList::split(fileURLData), kTitleMaxCharacters))
        return *t;
    if (fallback) {
        const QString t = textTitle(*fallback);
        if (!t.isEmpty())
            return lastPathComponent(t);
    }
    return QStringLiteral("File");
}

std::optional<QSize> ClipClassifier::pixelSize(const QByteArray& imageData) {
    QByteArray copy = imageData; // shared, not copied: QBuffer wants a non-const array
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size(); // from the header; nothing is decoded
    // A size with a zero side is refused too, so callers never get an empty image size.
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

bool ClipClassifier::isSingleWebURL(const QString& text) {
    const QString t = unicode::trimmedWhitespaceAndNewlines(text);
    // White space inside the trimmed text means more than a lone address, so a sentence containing
    // a link is not a link.
    if (t.isEmpty() || std::any_of(t.begin(), t.end(), isWhite))
        return false;
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // The host is required, so a bare scheme does not pass, nor do other schemes such as mailto.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool ClipClassifier::isColor(const QString& text) {
    const QString t = unicode::trimmedWhitespaceAndNewlines(text);
    if (t.isEmpty())
        return false;
    // A hex form needs at least one letter: "#12ab34" is a colour, but "#1234" stays text, since
    // digits alone may just be a number.
    if (found(hexColor(), t))
        return found(hexLetter(), t);
    return found(rgbColor(), t) || found(hslColor(), t);
}

} // namespace vimo
