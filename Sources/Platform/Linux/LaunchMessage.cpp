/*
 * Turns launch arguments into a small text message and back, letting a fixed set of switches
 * through. encode() filters on the sending side, and decode() filters again without relying on the
 * sender. decode() keeps no state: it takes all bytes so far and starts over, answering incomplete
 * until the closing empty line.
 */
#include "Platform/Linux/LaunchMessage.h"

#include "Models/SettingsSection.h"

#include <QStringDecoder>

namespace vimo {

namespace {

const QString kOpenSettings = QStringLiteral("--open-settings");
const QString kOpenPanel = QStringLiteral("--open-panel");
const QString kSettingsSection = QStringLiteral("--settings-section");
const QByteArray kHeaderName = QByteArrayLiteral("vimo-launch ");

LaunchMessage::Decoded refused(const char* reason) {
    LaunchMessage::Decoded d;
    d.status = LaunchMessage::Decoded::Status::refused;
    d.reason = QString::fromLatin1(reason);
    return d;
}

// Tabs and carriage returns count too. The cast keeps UTF-8 bytes from 0x80 up from turning
// negative and being taken for control characters.
bool hasControlCharacter(const QByteArray& line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

const QByteArray& LaunchMessage::header() {
    // decode() compares the whole line, so after a change of the number, programs with different
    // numbers refuse each other's messages.
    static const QByteArray h = kHeaderName + QByteArrayLiteral("1\n");
    return h;
}

QByteArray LaunchMessage::encode(const QStringList& arguments) {
    QByteArray out = header();
    for (const QString& known : {kOpenSettings, kOpenPanel})
        if (arguments.contains(known, Qt::CaseSensitive))
            out += known.toUtf8() + '\n';
    const qsizetype at = arguments.indexOf(kSettingsSection);
    // A switch that comes last has no value and is left out.
    if (at >= 0 && at + 1 < arguments.size() && settingsSectionFromRawValue(arguments.at(at + 1)))
        out += kSettingsSection.toUtf8() + '\n' + arguments.at(at + 1).toUtf8() + '\n';
    out += '\n';
    return out;
}

LaunchMessage::Decoded LaunchMessage::decode(const QByteArray& bytes) {
    if (bytes.size() > kMaxBytes)
        return refused("longer than the message limit");
    const qsizetype headerEnd = bytes.indexOf('\n');
    // Empty input and "vimo-" can still grow into the name, and "vimo-launch 12" starts with it,
    // so these wait; "GET" is refused at once.
    if (headerEnd < 0) {
        // Still arriving: fine while it can become our header line (the version may have more digits).
        if (kHeaderName.startsWith(bytes) || bytes.startsWith(kHeaderName))
            return {};
        return refused("not a launch message");
    }
    if (bytes.left(headerEnd + 1) != header())
        return refused(bytes.startsWith(kHeaderName) ? "an unsupported version" : "not a launch message");

    QStringList lines;
    qsizetype start = headerEnd + 1;
    bool ended = false;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            return {};
        const QByteArray raw = bytes.mid(start, end - start);
        start = end + 1;
        if (raw.isEmpty()) {
            ended = true;
            break;
        }
        if (hasControlCharacter(raw))
            return refused("a control character");
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion to QString runs the decoder, so hasError() has to be asked after it.
        QString line = utf8(raw);
        if (utf8.hasError())
            return refused("invalid UTF-8");
        lines.append(std::move(line));
    }
    if (!ended)
        return {};
    if (start != bytes.size())
        return refused("bytes after the end of the message");

    Decoded d;
    d.status = Decoded::Status::complete;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line == kOpenSettings || line == kOpenPanel) {
            d.arguments.append(line);
        } else if (line == kSettingsSection && i + 1 < lines.size() && settingsSectionFromRawValue(lines.at(i + 1))) {
            d.arguments << line << lines.at(i + 1);
            ++i;
        } else {
            // A section switch without a valid value counts as one ignored line, and the next line
            // is judged by itself: the switch followed by "--open-panel" gives `ignored` = 1 and
            // the panel argument.
            ++d.ignored;
        }
    }
    return d;
}

} // namespace vimo
