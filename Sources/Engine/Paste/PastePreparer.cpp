/*
 * Builds the flavours for one paste from a clip's stored representations, either for a single clip
 * or for several merged into one text. A single clip goes through format choice, text cleaning,
 * then colour and font stripping only if cleaning changed nothing, and last redaction, so
 * redaction sees the text as it would have been pasted. Steps that need text work on the first
 * plain-text flavour and skip it when it is not valid UTF-8. Nothing is stored between calls; the
 * result carries the flavours, whether and how much was redacted, and whether anything was
 * cleaned.
 */
#include "Engine/Paste/PastePreparer.h"

#include "Models/PasteboardType.h"
#include "Platform/AppIdentity.h"

#include <QStringDecoder>

namespace vimo {

namespace {

bool isRich(const QString& uti) {
    return uti == PasteboardType::rtf() || uti == PasteboardType::html();
}

void removeRich(QList<ClipRepresentation>& reps) {
    reps.removeIf([](const ClipRepresentation& r) { return isRich(r.uti); });
}

// Gives the index of the first plain-text flavour, or -1 when there is none; callers test for that
// before indexing.
int firstPlainText(const QList<ClipRepresentation>& reps) {
    for (int i = 0; i < reps.size(); ++i)
        if (reps[i].uti == PasteboardType::plainText())
            return i;
    return -1;
}

// Strict UTF-8: bytes that are not valid UTF-8 give no text.
std::optional<QString> decodeUtf8(const QByteArray& data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so the explicit type matters:
    // with auto, hasError() below would be asked before any byte was decoded. Being stateless, it
    // also reports a sequence cut off at the end as an error.
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

PastePreparer::PastePreparer(const TextCleaning& cleaner, const RichTextSanitizing& sanitizer,
                             const SecretScanning& scanner, const Redacting& redactor, const BundleFormatting& bundler,
                             QTimeZone timeZone)
    : cleaner_(cleaner), sanitizer_(sanitizer), scanner_(scanner), redactor_(redactor), bundler_(bundler),
      timeZone_(std::move(timeZone)) {}

// Position of plain text in the capture order, looked up once. It is used where a plain-text
// flavour is made up here and has no stored priority to inherit.
qint64 PastePreparer::plainTextPriority() {
    static const qint64 priority = PasteboardType::capturePriority().indexOf(PasteboardType::plainText());
    return priority;
}

bool PastePreparer::isProtected(const std::optional<AppRef>& app, const QList<AppRef>& protectedApps) {
    return AppIdentity::listed(protectedApps, app);
}

PreparedPaste PastePreparer::prepare(const ClipItem& item, const QList<ClipRepresentation>& representations,
                                     PasteMode mode, const PasteContext& context) const {
    const VimoSettings& settings = context.settings;
    // Original mode returns before redaction as well, even for a sensitive clip and a protected
    // target. PasteService::paste therefore asks for authentication before it prepares such a clip
    // in this mode.
    if (mode == PasteMode::original)
        return PreparedPaste{representations, false, 0, false};

    const bool redact = item.isSensitive && isProtected(context.targetApp, settings.protectedApps);
    if (item.kind == ClipKind::image || item.kind == ClipKind::file) {
        // A sensitive image or file list never goes to a protected application in the clear: it becomes the one
        // redacted plain-text flavour like every other sensitive clip.
        if (redact)
            return redacted(representations, item, settings, false);
        return PreparedPaste{representations, false, 0, false};
    }

    QList<ClipRepresentation> reps = representations;
    // Rich flavours are dropped only if plain text remains; a clip holding nothing but HTML keeps
    // it whatever the setting says.
    if (firstPlainText(reps) >= 0) {
        const bool plainSetting = settings.pasteFormatting == PasteFormatting::plainText;
        // The alternate mode flips the setting. With plainText set, a standard paste loses RTF and
        // HTML and an alternate one keeps them; with another setting it is the other way round.
        if ((plainSetting && mode == PasteMode::standard) || (!plainSetting && mode == PasteMode::alternateFormat))
            removeRich(reps);
    }

    bool wasCleaned = false;
    bool cleanedText = false;
    const int plain = firstPlainText(reps);
    if (plain >= 0) {
        if (const std::optional<QString> text = decodeUtf8(reps[plain].data)) {
            const CleanupResult result =
                cleaner_.clean(*text, item.sourceBundleID, CleanupOptions::fromSettings(settings));
            // A rule that was applied but left the text as it was does not count. When the text
            // did change, the rich flavours have to go, because they still hold the uncleaned
            // wording and a target could prefer them.
            if (!result.appliedRuleIDs.isEmpty() && result.text != *text) {
                reps[plain].data = result.text.toUtf8();
                removeRich(reps);
                wasCleaned = true;
                cleanedText = true;
            }
        }
    }
    // Cleaned text has already lost its rich flavours, so there is nothing left to strip in that
    // case.
    if (!cleanedText)
        wasCleaned = sanitiseRich(reps, settings);

    if (redact)
        return redacted(reps, item, settings, wasCleaned);
    return PreparedPaste{reps, false, 0, wasCleaned};
}

// Returns a single plain-text flavour in every case, so no HTML, RTF or image data can carry the
// secret along. Readable text goes through redactFlagged and keeps its stored priority.
PreparedPaste PastePreparer::redacted(const QList<ClipRepresentation>& reps, const ClipItem& item,
                                      const VimoSettings& settings, bool wasCleaned) const {
    const int plain = firstPlainText(reps);
    if (plain >= 0) {
        if (const std::optional<QString> text = decodeUtf8(reps[plain].data)) {
            const auto [redactedText, count] = redactFlagged(*text, item, settings);
            return PreparedPaste{
                {ClipRepresentation{PasteboardType::plainText(), redactedText.toUtf8(), reps[plain].priority}},
                count > 0,
                count,
                wasCleaned};
        }
    }
    // Reached by clips without plain text, such as most images, and by text that does not decode:
    // the content cannot be scanned, so a fixed label takes its place and counts as one secret.
    return PreparedPaste{
        {ClipRepresentation{PasteboardType::plainText(), QByteArray("[REDACTED:secret]"), plainTextPriority()}},
        true,
        1,
        wasCleaned};
}

// Rebuilds the list with RTF and HTML passed through the sanitizer, keeping order and priorities,
// and returns whether a flavour came out different. A rich flavour that cannot be decoded or
// sanitized is left out instead of going on with its styling; other flavours are copied as they
// are.
bool PastePreparer::sanitiseRich(QList<ClipRepresentation>& reps, const VimoSettings& settings) const {
    const bool removeColours = settings.pasteFormatting == PasteFormatting::withoutColours;
    const bool removeFonts = settings.useDestinationFont;
    if (!removeColours && !removeFonts)
        return false;
    bool changed = false;
    QList<ClipRepresentation> out;
    out.reserve(reps.size());
    for (const ClipRepresentation& r : reps) {
        if (r.uti == PasteboardType::html()) {
            const std::optional<QString> html = decodeUtf8(r.data);
            if (!html)
                continue;
            const QString stripped = sanitizer_.sanitizeHTML(*html, removeColours, removeFonts);
            changed = changed || stripped != *html;
            out.append(ClipRepresentation{r.uti, stripped.toUtf8(), r.priority});
        } else if (r.uti == PasteboardType::rtf()) {
            const std::optional<QByteArray> stripped = sanitizer_.sanitizeRTF(r.data, removeColours, removeFonts);
            if (!stripped)
                continue;
            changed = changed || *stripped != r.data;
            out.append(ClipRepresentation{r.uti, *stripped, r.priority});
        } else {
            out.append(r);
        }
    }
    reps = out;
    return changed;
}

// Returns the replacement text and a count that is at least 1, which is what marks the paste as
// redacted. Concealed clips are replaced whole without a scan.
std::pair<QString, qint64> PastePreparer::redactFlagged(const QString& text, const ClipItem& item,
                                                        const VimoSettings& settings) const {
    if (item.secretKinds.contains(QStringLiteral("concealed")))
        return {QStringLiteral("[REDACTED:concealed]"), 1};
    // The whole text, not only the head capture looked at: a secret further on must not go out in the clear.
    const std::optional<QList<SecretMatch>> matches = scanner_.scanWholeText(text, settings.detectPasswordsByContext);
    if (!matches)
        return {QStringLiteral("[REDACTED:secret]"), 1}; // never the part that was not scanned
    if (!matches->isEmpty())
        return {redactor_.redact(text, *matches), matches->size()};
    // The clip is flagged but the scan found nothing to cut out, so the whole text is replaced by
    // a label. With secretKinds starting with "token" the result is "[REDACTED:token]" and 1.
    const QString kind = item.secretKinds.isEmpty() ? QStringLiteral("secret") : item.secretKinds.first();
    return {QStringLiteral("[REDACTED:") + kind + QLatin1Char(']'), 1};
}

// Makes one plain-text flavour out of many clips. Images, files and clips without readable plain
// text are skipped, and their absence is not reported.
PreparedPaste PastePreparer::prepareMerged(const QList<ItemWithRepresentations>& items, MultiPasteMode mode,
                                           const PasteContext& context) const {
    const VimoSettings& settings = context.settings;
    const CleanupOptions options = CleanupOptions::fromSettings(settings);
    QList<ItemWithText> pairs;
    qint64 redactedCount = 0;
    bool anyCleaned = false;
    for (const auto& [item, reps] : items) {
        if (item.kind == ClipKind::image || item.kind == ClipKind::file)
            continue;
        const int plain = firstPlainText(reps);
        if (plain < 0)
            continue;
        std::optional<QString> text = decodeUtf8(reps[plain].data);
        if (!text)
            continue;
        const CleanupResult result = cleaner_.clean(*text, item.sourceBundleID, options);
        if (!result.appliedRuleIDs.isEmpty() && result.text != *text) {
            text = result.text;
            anyCleaned = true;
        }
        // Unlike prepare, this redacts sensitive clips whatever the target application is. Counts
        // add up over the clips: one with two matches and one with a single match give 3.
        if (item.isSensitive) {
            auto [redactedText, count] = redactFlagged(*text, item, settings);
            text = redactedText;
            redactedCount += count;
        }
        pairs.append({item, *text});
    }
    // No flavours at all tells the caller that there is nothing to paste; PasteService drops such
    // a step.
    if (pairs.isEmpty())
        return PreparedPaste{};
    QString joined;
    if (mode == MultiPasteMode::bundle) {
        joined = bundler_.format(pairs, settings.labelBundleBlocks, timeZone_);
    } else {
        QStringList texts;
        for (const auto& p : pairs)
            texts.append(p.second);
        joined = texts.join(settings.mergeSeparator.separatorText());
    }
    return PreparedPaste{{ClipRepresentation{PasteboardType::plainText(), joined.toUtf8(), plainTextPriority()}},
                         redactedCount > 0,
                         redactedCount,
                         anyCleaned};
}

} // namespace vimo
