/*
 * Joins clips into one Markdown text. format calls block for each clip; block strips the outer
 * line breaks, puts the optional label first, and then writes either a plain URL or a fenced body
 * whose fence depends on the content. No state is kept, so the result depends only on the
 * arguments.
 */
#include "Engine/Cleanup/BundleFormatter.h"

#include "Core/Unicode.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>
#include <QUrl>

namespace vimo {

namespace {

// Spaces and tabs stay, so the indentation of a first code line survives: "\n\n  x\n" becomes "
// x".
QString trimmedLineBreaks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && unicode::isNewline(text[start].unicode()))
        ++start;
    while (end > start && unicode::isNewline(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString BundleFormatter::format(const QList<ItemWithText>& items, bool labelBlocks, const QTimeZone& timeZone) const {
    QStringList blocks;
    blocks.reserve(items.size());
    for (const ItemWithText& pair : items)
        blocks.append(block(pair.first, pair.second, labelBlocks, timeZone));
    return blocks.join(QStringLiteral("\n\n"));
}

QString BundleFormatter::label(const ClipItem& item, const QTimeZone& timeZone) {
    const QTime time = item.lastCopiedAt.toDateTime().toTimeZone(timeZone).time();
    // An invalid time prints as 00:00.
    const QString clock =
        QString::asprintf("%02d:%02d", time.isValid() ? time.hour() : 0, time.isValid() ? time.minute() : 0);
    // The fallbacks apply to absent values only; a name that is present but empty is printed as it
    // is.
    const QString name = item.sourceAppName.value_or(item.sourceBundleID.value_or(QStringLiteral("Unknown")));
    return QStringLiteral("<!-- ") + name + QString::fromUtf8(" \u00B7 ") + clock + QStringLiteral(" -->");
}

QString BundleFormatter::block(const ClipItem& item, const QString& text, bool labelBlocks, const QTimeZone& timeZone) {
    const QString body = trimmedLineBreaks(text);
    QStringList lines;
    if (labelBlocks)
        lines.append(label(item, timeZone));
    if (isBareURL(body)) {
        lines.append(body);
    } else {
        // A fence must be longer than any backtick run in the body, or the body could close it
        // early: a run of 3 gives a fence of 4, no backticks give 3.
        const QString fence(std::max<qsizetype>(3, longestBacktickRun(body) + 1), u'`');
        lines.append(isJSON(body) ? fence + QStringLiteral("json") : fence);
        lines.append(body);
        lines.append(fence);
    }
    return lines.join(u'\n');
}

bool BundleFormatter::isBareURL(const QString& text) {
    if (text.isEmpty())
        return false;
    // Any white space means more than a single URL, so the text is fenced.
    for (QChar c : text)
        if (unicode::isWhitespaceOrNewline(c.unicode()))
            return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return false;
    return !url.host().isEmpty();
}

qsizetype BundleFormatter::longestBacktickRun(const QString& text) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        // Another character resets the run: "a``b```" counts 2, then 3.
        run = (c == u'`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

bool BundleFormatter::isJSON(const QString& text) {
    // Numbers and quoted strings may parse as JSON too, but only objects and arrays get the json
    // tag. Leading spaces also rule it out.
    if (text.isEmpty() || (text[0] != u'{' && text[0] != u'['))
        return false;
    QJsonParseError error;
    QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

} // namespace vimo
