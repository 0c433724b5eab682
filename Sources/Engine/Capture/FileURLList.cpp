/*
 * Turns the bytes of a file-URL list into single entries and back, and derives a display title
 * from them. title asks fileName for each entry until one yields a name, so entries that split
 * passed through unchecked are filtered only there. Nothing is shared between calls.
 */
#include "Engine/Capture/FileURLList.h"

#include "Core/Unicode.h"
#include "Engine/Capture/Utf8Text.h"

#include <QUrl>

namespace vimo {

QList<QString> FileURLList::split(const QByteArray& data) {
    const std::optional<QString> text = decodeUTF8(data);
    QList<QString> urls;
    if (!text)
        return urls;
    qsizetype start = 0;
    // Adds the piece from start up to end, trimmed. For "a\r\n b " the CR adds "a", the LF meets
    // an empty piece that is dropped, and the final call adds "b".
    auto take = [&](qsizetype end) {
        qsizetype a = start, b = end;
        while (a < b && ((*text)[a] == QLatin1Char(' ') || (*text)[a] == QLatin1Char('\t')))
            ++a;
        while (b > a && ((*text)[b - 1] == QLatin1Char(' ') || (*text)[b - 1] == QLatin1Char('\t')))
            --b;
        if (b > a)
            urls.append(text->mid(a, b - a));
    };
    for (qsizetype i = 0; i < text->size(); ++i) {
        // All the line separators are single UTF-16 units; CR LF is two separators with an empty line between.
        if (unicode::isNewline(text->at(i).unicode())) {
            take(i);
            start = i + 1;
        }
    }
    // The last line may have no separator after it.
    take(text->size());
    return urls;
}

QByteArray FileURLList::joined(const QList<QString>& urls) {
    QByteArray out;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (i > 0)
            out.append('\n');
        out.append(urls[i].toUtf8());
    }
    return out;
}

std::optional<QString> FileURLList::fileName(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // Split the encoded path, then decode only the last segment: an encoded "/" inside a name stays part of it.
    QString path = parsed.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return std::nullopt;
    // A directory URL ends in a slash, which would leave an empty last segment: "/tmp/dir/"
    // becomes "/tmp/dir" and gives "dir".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(last.toUtf8());
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> FileURLList::title(const QList<QString>& urls, qsizetype maxLength) {
    for (const QString& url : urls) {
        const std::optional<QString> name = fileName(url);
        if (!name)
            continue;
        QString t = *name;
        // Counts the whole list, including entries skipped above. The cut below covers this suffix
        // too, so a long name can push it out.
        if (urls.size() > 1)
            t += QStringLiteral(" and ") + QString::number(urls.size() - 1) + QStringLiteral(" more");
        return unicode::graphemePrefix(t, maxLength);
    }
    return std::nullopt;
}

} // namespace vimo
