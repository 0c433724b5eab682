#include "Platform/X11/ClipboardTypeNames.h"

#include "Models/PasteboardType.h"

#include <QStringDecoder>
#include <QUrl>

namespace vimo::x11 {

namespace {

const QList<QByteArray>& textTargets() {
    static const QList<QByteArray>& list = *new QList<QByteArray>{"UTF8_STRING", "text/plain;charset=utf-8",
                                                                  "text/plain;charset=UTF-8", "text/plain", "STRING"};
    return list;
}

struct Mapping {
    const char* type;
    const char* target;
};

// One-to-one translations; plain text, concealed and everything unknown are handled apart.
constexpr Mapping kMappings[] = {
    {"public.html", "text/html"},         {"public.rtf", "text/rtf"},       {"public.png", "image/png"},
    {"public.tiff", "image/tiff"},        {"public.jpeg", "image/jpeg"},    {"public.heic", "image/heic"},
    {"public.file-url", "text/uri-list"}, {"public.url", "text/x-moz-url"},
};

std::optional<QString> typeForTarget(const QByteArray& target) {
    if (textTargets().contains(target))
        return PasteboardType::plainText();
    if (target == kPasswordHintTarget)
        return PasteboardType::concealed();
    for (const Mapping& m : kMappings)
        if (target == m.target)
            return QString::fromLatin1(m.type);
    // Legacy encodings of the same text (the owner picks the encoding), not types of their own.
    if (isProtocolTarget(target) || target.isEmpty() || target == "TEXT" || target == "COMPOUND_TEXT")
        return std::nullopt;
    return QString::fromUtf8(target);
}

QList<QByteArray> targetsForType(const QString& type) {
    if (type == PasteboardType::plainText())
        return textTargets();
    if (type == PasteboardType::concealed())
        return {kPasswordHintTarget};
    for (const Mapping& m : kMappings)
        if (type == QLatin1String(m.type))
            return {m.target};
    return {type.toUtf8()};
}

bool isFileLine(const QByteArray& line) {
    return line.size() > 5 && line.left(5).toLower() == "file:";
}

// text/uri-list: CR LF separated, '#' starts a comment; only file: URLs name files.
std::optional<QByteArray> fileURLsFromUriList(const QByteArray& data) {
    QList<QByteArray> files;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !isFileLine(line))
            continue;
        files.append(line);
    }
    if (files.isEmpty())
        return std::nullopt;
    return files.join('\n');
}

QList<QByteArray> fileURLLines(const QByteArray& data) {
    QList<QByteArray> lines;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// A byte-order mark in either order and white space are not part of a link. A link must not start with one:
// written as UTF-16 little-endian, U+FEFF reads back as our own mark and U+FFFE as a big-endian one, so the link
// would not come back as it was.
QString linkWithoutMarks(QString text) {
    auto isMarkOrSpace = [](QChar ch) { return ch == QChar(0xFEFF) || ch == QChar(0xFFFE) || ch.isSpace(); };
    qsizetype start = 0;
    while (start < text.size() && isMarkOrSpace(text[start]))
        ++start;
    return text.mid(start).trimmed();
}

// text/x-moz-url is "url\ntitle", normally UTF-16; some owners send UTF-8.
std::optional<QByteArray> urlFromMozURL(const QByteArray& data) {
    QString text;
    // The format is UTF-16 (what we and browsers write, with no byte-order mark); UTF-8 is accepted from writers
    // that get it wrong. Bytes that do not read as a clean UTF-8 line (invalid, or with control characters, as the
    // UTF-16 of a link made only of characters above U+00FF reads) can only be UTF-16.
    auto readsAsUtf8Text = [](const QByteArray& bytes) {
        QStringDecoder check(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        (void)check.decode(bytes);
        if (check.hasError())
            return false;
        for (char ch : bytes)
            if (uchar(ch) < 0x20 && ch != '\n' && ch != '\r' && ch != '\t')
                return false;
        return true;
    };
    const bool utf16 =
        data.size() >= 2 && data.size() % 2 == 0 &&
        (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff") || data.contains('\0') || !readsAsUtf8Text(data));
    if (utf16) {
        QStringDecoder decoder(data.startsWith("\xfe\xff") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        text = decoder.decode(data);
    } else {
        text = QString::fromUtf8(data);
    }
    // Marks (several, or in the other byte order, from a confused writer) and white space before the link go.
    const QString url = linkWithoutMarks(text.section(QLatin1Char('\n'), 0, 0));
    if (url.isEmpty())
        return std::nullopt;
    return url.toUtf8();
}

QByteArray mozURLFromURL(const QByteArray& url) {
    const QString text = linkWithoutMarks(QString::fromUtf8(url));
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Every real link starts with an ASCII scheme, so its UTF-16 has zero bytes and readers see the format. A text
    // without any (only characters above U+00FF) gets a byte-order mark, so it cannot be taken for UTF-8.
    if (!bytes.contains('\0'))
        bytes.prepend("\xff\xfe", 2);
    return bytes;
}

void append(QList<ServedTarget>& out, const QByteArray& target, const QByteArray& type, const QByteArray& data) {
    for (const ServedTarget& t : out)
        if (t.target == target)
            return; // the first representation of a type wins
    out.append(ServedTarget{target, type, data});
}

} // namespace

bool isProtocolTarget(const QByteArray& target) {
    static const QList<QByteArray>& protocol =
        *new QList<QByteArray>{"TARGETS", "TIMESTAMP",        "MULTIPLE",        "SAVE_TARGETS", "DELETE",
                               "INCR",    "INSERT_SELECTION", "INSERT_PROPERTY", "ATOM_PAIR",    "CLIPBOARD_MANAGER"};
    return protocol.contains(target);
}

QList<QString> typesForTargets(const QList<QByteArray>& targets) {
    QList<QString> types;
    for (const QByteArray& target : targets) {
        const std::optional<QString> type = typeForTarget(target);
        if (type && !types.contains(*type))
            types.append(*type);
    }
    return types;
}

QList<QByteArray> targetsToRead(const QString& type, const QList<QByteArray>& offered) {
    QList<QByteArray> result;
    for (const QByteArray& target : targetsForType(type))
        if (offered.contains(target))
            result.append(target);
    return result;
}

std::optional<QByteArray> decodeRead(const QString& type, const QByteArray& target, const QByteArray& data) {
    if (type == PasteboardType::plainText()) {
        if (target == "STRING")
            return QString::fromLatin1(data).toUtf8(); // ICCCM STRING is Latin-1
        return data;
    }
    if (type == PasteboardType::fileURL())
        return fileURLsFromUriList(data);
    if (type == PasteboardType::html() && (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff"))) {
        // Some browsers put HTML on the X clipboard as UTF-16 with a byte-order mark; the engine reads HTML as
        // UTF-8.
        QStringDecoder decoder(data.startsWith("\xfe\xff") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        QString text = decoder.decode(data);
        if (!text.isEmpty() && text.front() == QChar(0xFEFF))
            text.remove(0, 1);
        return text.toUtf8();
    }
    if (type == PasteboardType::url())
        return urlFromMozURL(data);
    return data;
}

QList<ServedTarget> targetsForWrite(const QList<ClipRepresentation>& representations, const QList<QString>& markers) {
    QList<ServedTarget> out;
    for (const ClipRepresentation& rep : representations) {
        if (rep.uti == PasteboardType::plainText()) {
            append(out, "UTF8_STRING", "UTF8_STRING", rep.data);
            append(out, "text/plain;charset=utf-8", "text/plain;charset=utf-8", rep.data);
            append(out, "text/plain", "text/plain", rep.data);
            append(out, "STRING", "STRING", QString::fromUtf8(rep.data).toLatin1());
            append(out, "TEXT", "UTF8_STRING", rep.data);
        } else if (rep.uti == PasteboardType::fileURL()) {
            const QList<QByteArray> lines = fileURLLines(rep.data);
            append(out, "text/uri-list", "text/uri-list",
                   lines.isEmpty() ? QByteArray("") : lines.join("\r\n") + "\r\n");
            // What file managers paste files from.
            append(out, "x-special/gnome-copied-files", "x-special/gnome-copied-files", "copy\n" + lines.join('\n'));
        } else if (rep.uti == PasteboardType::url()) {
            append(out, "text/x-moz-url", "text/x-moz-url", mozURLFromURL(rep.data));
        } else if (rep.uti == PasteboardType::concealed()) {
            append(out, kPasswordHintTarget, kPasswordHintTarget, kPasswordHintSecret);
        } else {
            const QByteArray target = targetsForType(rep.uti).constFirst();
            if (!isProtocolTarget(target) && !target.isEmpty())
                append(out, target, target, rep.data);
        }
    }
    for (const QString& marker : markers) {
        if (marker == PasteboardType::concealed()) {
            append(out, kPasswordHintTarget, kPasswordHintTarget, kPasswordHintSecret);
            continue;
        }
        const QByteArray target = targetsForType(marker).constFirst();
        if (!isProtocolTarget(target) && !target.isEmpty())
            append(out, target, target, QByteArray(""));
    }
    return out;
}

} // namespace vimo::x11
