/*
 * Builds the preview of the clip under the cursor and the tray for a multi-selection. A preview
 * starts in base, which sends sensitive clips to secret before it looks at their kind and picks
 * the body by kind for the rest. Text is read from the store through plainText, and the clip's
 * title mostly stands in when that fails. The builder caches nothing: store, settings, clock and
 * frontmost app are asked again on each call that needs them.
 */
#include "Views/Panel/Logic/PanelPreviewBuilder.h"

#include "Core/Unicode.h"
#include "Engine/Capture/CharacterPrefix.h"
#include "Engine/Capture/FileURLList.h"
#include "Engine/Capture/Utf8Text.h"
#include "Models/CleanupOptions.h"
#include "Models/PasteboardType.h"
#include "Protocols/DateProviding.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/SettingsReading.h"
#include "Protocols/TextCleaning.h"
#include "Views/Panel/Logic/CharacterOffsets.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Logic/PanelFormat.h"
#include "Views/Panel/Logic/PanelRowStyle.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace vimo {

namespace {

constexpr qsizetype kCleanedHead = 20'000; // characters the cleaner sees on each refresh
// Limits the body of text that cleaning leaves unchanged; the counts line still covers the whole
// text.
constexpr qsizetype kShownText = 4'000;
constexpr qsizetype kOCRLine = 80;
constexpr qsizetype kTrayText = 24;
constexpr int kTrayTiles = 6;

QString countsLine(const ClipItem& item, const QString& text) {
    const QString copies = item.copyCount <= 1
                               ? QStringLiteral("Copied once")
                               : QStringLiteral("Copied ") + QString::number(item.copyCount) + QStringLiteral(" times");
    // Counts graphemes, since size() would count UTF-16 units and make one emoji two or more
    // characters.
    const qsizetype n = unicode::graphemeCount(text);
    const QString characters =
        n == 1 ? QStringLiteral("1 character") : QString::number(n) + QStringLiteral(" characters");
    return copies + QStringLiteral(" · ") + characters;
}

QString imageLine(const ClipItem& item) {
    const QString size = PanelFormat::byteSize(item.totalBytes);
    // Both sides must be known; with one missing, the line holds the byte size alone.
    if (item.imageWidth && item.imageHeight)
        return QString::number(*item.imageWidth) + QStringLiteral(" × ") + QString::number(*item.imageHeight) +
               QStringLiteral(" · ") + size;
    return size;
}

// Gives an empty list when there is no recognised text, so base can append the result without a
// test.
QList<QString> textFoundLines(const ClipItem& item) {
    const auto line = PanelRowStyle::firstTextLine(item.ocrText);
    if (!line)
        return {};
    return {QStringLiteral("Text found: “") + PanelRowStyle::shortLine(*line, kOCRLine) + QStringLiteral("”")};
}

} // namespace

// The services are kept as pointers and not owned, so each must outlive the builder. The time zone
// is the builder's own copy.
PanelPreviewBuilder::PanelPreviewBuilder(HistoryStoring& store, const SettingsReading& settings,
                                         const TextCleaning& cleaner, const PastePreparing& preparer,
                                         const FrontmostAppProviding& frontmost, const DateProviding& dates,
                                         QTimeZone calendar)
    : store_(&store), settings_(&settings), cleaner_(&cleaner), preparer_(&preparer), frontmost_(&frontmost),
      dates_(&dates), calendar_(std::move(calendar)) {}

PanelPreview PanelPreviewBuilder::single(const ClipItem& item, bool revealed,
                                         const std::optional<PasteStackProgress>& stack) const {
    PanelPreview preview = base(item, revealed);
    // During a stack the progress line replaces all the lines from base, including a secret's
    // expiry; the body stays as it was.
    if (stack)
        preview.meta = {QStringLiteral("Next to paste · ") + QString::number(stack->position) + QStringLiteral(" of ") +
                        QString::number(stack->count)};
    return preview;
}

QString PanelPreviewBuilder::sourceLine(const ClipItem& item) const {
    const QString rel = PanelFormat::relative(item.lastCopiedAt, dates_->now(), calendar_);
    // The remote mark wins over an app name when a clip has both.
    if (item.fromRemoteDevice)
        return QStringLiteral("From another device · ") + rel;
    if (item.sourceAppName)
        return *item.sourceAppName + QStringLiteral(" · ") + rel;
    return rel;
}

PanelPreview PanelPreviewBuilder::base(const ClipItem& item, bool revealed) const {
    const QString source = sourceLine(item);
    // Must stay ahead of the switch: the cases below put the clip's title, text, path or image id
    // straight into the preview.
    if (item.isSensitive)
        return secret(item, revealed, source);
    switch (item.kind) {
    case ClipKind::text:
    case ClipKind::rich:
        return textPreview(item, source);
    case ClipKind::image: {
        PanelPreview p{PanelPreview::Image{item.id, item.imageWidth.value_or(0), item.imageHeight.value_or(0)},
                       {source, imageLine(item)}};
        p.meta += textFoundLines(item);
        return p;
    }
    case ClipKind::file:
        return {PanelPreview::File{item.title, filePath(item)}, {source, PanelFormat::byteSize(item.totalBytes)}};
    case ClipKind::link: {
        const QString text = plainText(item).value_or(item.title);
        return {PanelPreview::Link{text}, {source, countsLine(item, text)}};
    }
    case ClipKind::color:
        // The swatch gets the parsed colour, or the title when it cannot be parsed; the line below
        // it shows the title either way.
        return {PanelPreview::Color{ColorText::hex(item.title).value_or(item.title)}, {source, item.title}};
    }
    // Reached only by a kind outside the enum, which is then treated as text.
    return textPreview(item, source);
}

PanelPreview PanelPreviewBuilder::secret(const ClipItem& item, bool revealed, const QString& source) const {
    // Only the first kind id is used. "manual" is not in the name table, so such a clip is called
    // "Sensitive item" while its note says [REDACTED:manual].
    const QString kind = item.secretKinds.isEmpty() ? QStringLiteral("manual") : item.secretKinds.first();
    PanelSecretPreview s;
    s.kindName = PanelFormat::secretName(kind);
    // No masking happens here: the title of a sensitive clip has to be fit to show already.
    s.masked = item.title;
    // The plain text is decrypted only once the user asked to see it.
    if (revealed)
        s.revealed = plainText(item);
    s.note = QStringLiteral("Pastes as [REDACTED:") + kind + QStringLiteral("] in protected apps.");
    PanelPreview p{s, {source}};
    if (const auto line = PanelFormat::forgottenIn(item.expiresAt, dates_->now()))
        p.meta.append(*line);
    return p;
}

PanelPreview PanelPreviewBuilder::textPreview(const ClipItem& item, const QString& source) const {
    const QString text = plainText(item).value_or(item.title);
    // Bounds the cleaning work for long clips. A rule that would match only beyond this head
    // leaves the preview unchanged.
    const QString head = characterPrefix(text, kCleanedHead);
    const CleanupResult result =
        cleaner_->clean(head, item.sourceBundleID, CleanupOptions::fromSettings(settings_->snapshot()));
    // The rules reported by the cleaner decide this, not a comparison of the two texts.
    if (!result.appliedRuleIDs.isEmpty()) {
        PanelCleanedPreview c;
        c.cleaned = result.text;
        // Has to be the head and not the full text, because the removed ranges are offsets into
        // what the cleaner was given.
        c.original = head;
        // The cleaner counts in UTF-16 units; the preview counts characters.
        c.removed = CharacterOffsets(head).characters(result.removedRanges);
        c.caption = cleanedCaption(result);
        return {c, {source, c.caption}};
    }
    return {PanelPreview::Text{characterPrefix(text, kShownText), PanelRowStyle::isMonospaced(item)},
            {source, countsLine(item, text)}};
}

// Collects the phrases in a fixed order. Two timestamps, the tracking rule and one custom rule
// give "Cleaned · 2 timestamps removed, tracking codes removed, custom rules applied".
QString PanelPreviewBuilder::cleanedCaption(const CleanupResult& result) {
    QStringList parts;
    const qint64 n = result.timestampCount;
    if (n == 1)
        parts << QStringLiteral("1 timestamp removed");
    else if (n > 1)
        parts << QString::number(n) + QStringLiteral(" timestamps removed");
    if (result.appliedRuleIDs.contains(QStringLiteral("builtin.chat-senders")))
        parts << QStringLiteral("sender names removed");
    if (result.appliedRuleIDs.contains(QStringLiteral("builtin.tracking")))
        parts << QStringLiteral("tracking codes removed");
    // An id without the builtin prefix counts as custom. One is enough, and the break keeps the
    // phrase from being repeated.
    for (const QString& id : result.appliedRuleIDs)
        if (!id.startsWith(QLatin1String("builtin."))) {
            parts << QStringLiteral("custom rules applied");
            break;
        }
    // Covers built-in rules that have no phrase of their own above.
    if (parts.isEmpty())
        return QStringLiteral("Cleaned · text changed");
    return QStringLiteral("Cleaned · ") + parts.join(QStringLiteral(", "));
}

std::optional<QString> PanelPreviewBuilder::plainText(const ClipItem& item) const {
    QList<ClipRepresentation> reps;
    try {
        reps = store_->representations(item.id);
    } catch (const std::exception&) {
        return std::nullopt; // a history or vault failure: the preview shows the title instead
    }
    // The type is the outer loop, so plain text wins over a URL in whatever order the store
    // returns them. The first match is decoded and no other is tried.
    for (const QString& type : {PasteboardType::plainText(), PasteboardType::url()})
        for (const ClipRepresentation& r : reps)
            if (r.uti == type)
                return decodeUTF8(r.data);
    return std::nullopt;
}

QString PanelPreviewBuilder::filePath(const ClipItem& item) const {
    QList<ClipRepresentation> reps;
    try {
        // A failed read gives an empty path, which the preview treats as a file that was not
        // found.
        reps = store_->representations(item.id);
    } catch (const std::exception&) {
        return {};
    }
    for (const ClipRepresentation& r : reps) {
        if (r.uti != PasteboardType::fileURL())
            continue;
        // Several copied files share one flavour, one URL a line: the preview names the first.
        const QList<QString> urls = FileURLList::split(r.data);
        if (urls.isEmpty())
            return {};
        // Strict mode rejects a malformed URL instead of repairing it, and the path is then empty.
        // Full decoding turns %20 back into a space.
        const QUrl url(urls.first(), QUrl::StrictMode);
        return url.isValid() ? url.path(QUrl::FullyDecoded) : QString();
    }
    return {};
}

PanelTray PanelPreviewBuilder::tray(const QList<ClipItem>& items, MultiPasteMode) const {
    PanelTray t;
    const qsizetype n = items.size();
    t.title = QStringLiteral("Pasting ") + QString::number(n) + QStringLiteral(" clips");
    if (const auto app = frontmost_->frontmostApp())
        t.title += QStringLiteral(" into ") + app->name;
    const bool pastedApart = std::any_of(items.cbegin(), items.cend(), [](const ClipItem& i) {
        return i.kind == ClipKind::image || i.kind == ClipKind::file;
    });
    // A single clip has nothing to be pasted after, so it gets no note.
    if (pastedApart && n >= 2)
        t.notes << QStringLiteral("Images and files are pasted one after another");
    // Eight clips give tiles numbered 1 to 6 and a hiddenCount of 2; the title and the note above
    // still cover all eight.
    for (int i = 0; i < std::min<qsizetype>(n, kTrayTiles); ++i) {
        const ClipItem& item = items[i];
        t.entries.append(
            {item.id, i + 1, trayContent(item), QString::number(i + 1) + QStringLiteral(", ") + trayLabel(item)});
    }
    t.hiddenCount = n > kTrayTiles ? int(n - kTrayTiles) : 0;
    return t;
}

PanelTray::Entry::Content PanelPreviewBuilder::trayContent(const ClipItem& item) {
    using Entry = PanelTray::Entry;
    // Checked before the kind, as in base, so no tile shows the title or image of a sensitive
    // clip.
    if (item.isSensitive)
        return Entry::Symbol{QStringLiteral("lock")};
    switch (item.kind) {
    case ClipKind::image:
        return Entry::Image{item.id};
    case ClipKind::file:
        return Entry::Symbol{QStringLiteral("doc")};
    case ClipKind::link:
        return Entry::Symbol{QStringLiteral("link")};
    case ClipKind::color:
        // A title that does not parse as a colour gets the palette symbol instead of a swatch.
        if (const auto hex = ColorText::hex(item.title))
            return Entry::Swatch{*hex};
        return Entry::Symbol{QStringLiteral("paintpalette")};
    case ClipKind::text:
    case ClipKind::rich:
        break;
    }
    return Entry::Text{characterPrefix(item.title, kTrayText)};
}

QString PanelPreviewBuilder::trayLabel(const ClipItem& item) {
    // The label names the kind of secret and leaves the title out.
    if (item.isSensitive)
        return QStringLiteral("Sensitive, ") +
               PanelFormat::secretName(item.secretKinds.isEmpty() ? QString() : item.secretKinds.first());
    // The detail is optional; joining a list avoids a trailing space when there is none. The tray
    // puts the tile's number in front.
    QStringList parts{PanelRowStyle::title(item)};
    if (const auto d = PanelRowStyle::detail(item))
        parts << *d;
    return parts.join(QLatin1Char(' '));
}

} // namespace vimo
