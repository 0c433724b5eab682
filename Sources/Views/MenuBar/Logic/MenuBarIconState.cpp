/*
 * Boils capture status, clipboard access, secure input and a running paste stack down to one state
 * for the tray icon, and words that state for its tool tip. from() turns the services' values into
 * two flags and a "position/count" text, the constructor ranks them, and accessibilityLabel()
 * takes the text apart again at the slash, so both ends have to agree on that separator.
 */
#include "Views/MenuBar/Logic/MenuBarIconState.h"

#include <QStringList>

namespace vimo {

namespace {

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype from = 0, to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// An optional sign, then ASCII digits only, within the range of a 64-bit signed integer.
bool isDecimalInteger(const QString& text) {
    const bool negative = text.startsWith(u'-');
    const QString digits = (negative || text.startsWith(u'+')) ? text.mid(1) : text;
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok); // fails past 2^64 - 1
    // The negative side reaches one further: 9223372036854775808 passes with a minus sign and
    // fails without one.
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    return ok && magnitude <= limit;
}

} // namespace

MenuBarIconState::MenuBarIconState(const std::optional<QString>& stackProgress, bool protectionPaused,
                                   bool capturePaused) {
    // An empty text counts as no stack and falls through to the pauses; when nothing applies,
    // kind_ keeps its idle default.
    if (stackProgress && !stackProgress->isEmpty()) {
        kind_ = Kind::stack;
        progress_ = *stackProgress;
    } else if (capturePaused) {
        kind_ = Kind::capturePaused;
    } else if (protectionPaused) {
        kind_ = Kind::protectionPaused;
    }
}

MenuBarIconState MenuBarIconState::from(CaptureStatus capture, PasteboardAccessState access,
                                        const std::optional<PasteStackProgress>& stackProgress, bool secureInputOn) {
    const bool capturePaused = capture != CaptureStatus::running || access != PasteboardAccessState::allowed;
    std::optional<QString> progress;
    if (stackProgress)
        progress = QString::number(stackProgress->position) + u'/' + QString::number(stackProgress->count);
    return MenuBarIconState(progress, secureInputOn, capturePaused);
}

QString MenuBarIconState::accessibilityLabel() const {
    switch (kind_) {
    case Kind::idle:
        return QStringLiteral("Vimo");
    case Kind::capturePaused:
        return QStringLiteral("Vimo, capture paused");
    case Kind::protectionPaused:
        return QStringLiteral("Vimo, paste protection paused");
    case Kind::stack:
        break;
    }
    // "2/5" is read as "Vimo, pasting 2 of 5", and blanks around either number are dropped. A text
    // that does not give exactly two integers, such as "2/5/7" or "a/b", is appended unchanged
    // below.
    QStringList pieces = progress_.split(u'/', Qt::SkipEmptyParts);
    for (QString& piece : pieces)
        piece = trimmedOfSpacesAndTabs(piece);
    if (pieces.size() == 2 && isDecimalInteger(pieces[0]) && isDecimalInteger(pieces[1]))
        return QStringLiteral("Vimo, pasting ") + pieces[0] + QStringLiteral(" of ") + pieces[1];
    return QStringLiteral("Vimo, pasting ") + progress_;
}

} // namespace vimo
