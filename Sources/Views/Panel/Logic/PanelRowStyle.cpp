/*
 * Decides how a clip reads as text in a row: its title, its detail, its typeface and its spoken
 * label. Each function works from the item passed in and changes nothing outside itself; the token
 * and prefix tables are built once and then only read. Sensitive items are tested before the kind
 * matters, so a masked image keeps its stored title and shows neither recognised text nor size.
 * Image titles go through firstTextLine() and then shortLine().
 */
#include "Views/Panel/Logic/PanelRowStyle.h"

#include "Core/Unicode.h"
#include "Engine/Capture/CharacterPrefix.h"
#include "Views/Panel/Logic/PanelFormat.h"

#include <QStringList>

namespace vimo::PanelRowStyle {

namespace {

const QList<QString>& codeTokens() {
    // Allocated once and never freed, so the list has no destructor to run at exit and stays valid
    // for code that still runs during shutdown.
    static const QList<QString>& tokens = *new QList<QString>{
        QStringLiteral("--"), QStringLiteral("{"),  QStringLiteral("}"),  QStringLiteral("="),
        QStringLiteral(";"),  QStringLiteral("=>"), QStringLiteral("->"), QStringLiteral("::"),
        QStringLiteral("</"), QStringLiteral("()"), QStringLiteral("$ "),
    };
    return tokens;
}

const QList<QString>& pathPrefixes() {
    static const QList<QString>& prefixes =
        *new QList<QString>{QStringLiteral("/"), QStringLiteral("./"), QStringLiteral("~/")};
    return prefixes;
}

QString sectionName(PanelSectionKind kind) {
    switch (kind) {
    case PanelSectionKind::pinned:
        return QStringLiteral("Pinned");
    case PanelSectionKind::recent:
        return QStringLiteral("Recent");
    case PanelSectionKind::results:
        return QStringLiteral("Result");
    case PanelSectionKind::stack:
        return QStringLiteral("In stack");
    }
    return {};
}

} // namespace

// Tokens count anywhere in the text, path prefixes only at its start: "/tmp/a" is code-like, "see
// /tmp/a" is not, and "x = 1" is because of the equals sign.
bool isCodeLike(const QString& text) {
    for (const QString& token : codeTokens())
        if (text.contains(token))
            return true;
    for (const QString& prefix : pathPrefixes())
        if (text.startsWith(prefix))
            return true;
    return false;
}

bool isMonospaced(const ClipItem& item) {
    if (item.isSensitive)
        return true;
    switch (item.kind) {
    case ClipKind::text:
    case ClipKind::rich:
        return isCodeLike(item.title);
    case ClipKind::color:
        return true;
    case ClipKind::image:
    case ClipKind::file:
    case ClipKind::link:
        return false;
    }
    return false;
}

std::optional<QString> firstTextLine(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QStringView all(*text);
    qsizetype start = 0;
    // Line feed, vertical tab, form feed, carriage return (alone or before a line feed), NEL, LS and PS each end a
    // line; empty lines fall out because they trim to nothing.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        // The loop runs one step past the last character so that a final line without a newline is
        // tested too. For " \n ab" the break at 1 yields a blank line and moves start to 2; the
        // end at 5 then yields "ab".
        if (i < all.size() && !unicode::isNewline(all[i].unicode()))
            continue;
        const QStringView line = unicode::trimmedWhitespace(all.sliced(start, i - start));
        if (!line.isEmpty())
            return line.toString();
        start = i + 1;
    }
    return std::nullopt;
}

QString shortLine(const QString& line, qsizetype maxCharacters) {
    // Only the head is counted: a line of megabytes is never walked to its end.
    if (unicode::graphemeCount(characterPrefix(line, maxCharacters + 1)) <= maxCharacters)
        return line;
    // The ellipsis comes on top of the limit: with 80, a longer line gives 80 characters and "…".
    return characterPrefix(line, maxCharacters) + QStringLiteral("…");
}

QString title(const ClipItem& item) {
    if (item.kind == ClipKind::image && !item.isSensitive) {
        const auto line = firstTextLine(item.ocrText);
        return line ? shortLine(*line, 80) : QStringLiteral("Image");
    }
    return item.title;
}

std::optional<QString> detail(const ClipItem& item) {
    if (item.kind != ClipKind::image || item.isSensitive || !item.imageWidth || !item.imageHeight)
        return std::nullopt;
    return QString::number(*item.imageWidth) + QStringLiteral(" × ") + QString::number(*item.imageHeight);
}

QString accessibilityLabel(const PanelRow& row, PanelSectionKind sectionKind, int total) {
    const ClipItem& item = row.item;
    if (item.isSensitive) {
        const QString kind = item.secretKinds.isEmpty() ? QString() : item.secretKinds.first();
        return QStringLiteral("Sensitive, ") + PanelFormat::secretName(kind) + QStringLiteral(", masked");
    }
    QString spoken = item.title;
    spoken.replace(QStringLiteral("--"), QStringLiteral(" dash dash "));
    // Splitting and rejoining removes the double spaces the replacement leaves: "git --all"
    // becomes "git  dash dash all" and then "git dash dash all".
    spoken = spoken.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    return QStringList{sectionName(sectionKind),
                       QString::number(row.index + 1) + QStringLiteral(" of ") + QString::number(total),
                       rawValue(item.kind), spoken}
        .join(QStringLiteral(", "));
}

} // namespace vimo::PanelRowStyle
