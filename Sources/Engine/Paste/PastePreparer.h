#pragma once

#include "Protocols/BundleFormatting.h"
#include "Protocols/PastePreparing.h"
#include "Protocols/Redacting.h"
#include "Protocols/RichTextSanitizing.h"
#include "Protocols/SecretScanning.h"
#include "Protocols/TextCleaning.h"

#include <QTimeZone>

namespace vimo {

// Turns a stored clip into the flavours that go on the clipboard: format choice, cleaning, colour and font
// stripping, and redaction for protected applications. Immutable; safe from any thread.
class PastePreparer final : public PastePreparing {
public:
    PastePreparer(const TextCleaning& cleaner, const RichTextSanitizing& sanitizer, const SecretScanning& scanner,
                  const Redacting& redactor, const BundleFormatting& bundler, QTimeZone timeZone);

    PreparedPaste prepare(const ClipItem& item, const QList<ClipRepresentation>& representations, PasteMode mode,
                          const PasteContext& context) const override;
    PreparedPaste prepareMerged(const QList<ItemWithRepresentations>& items, MultiPasteMode mode,
                                const PasteContext& context) const override;

    // Exact, case-sensitive bundle-identifier match; names are ignored.
    static bool isProtected(const std::optional<AppRef>& app, const QList<AppRef>& protectedApps);
    static qint64 plainTextPriority();

private:
    bool sanitiseRich(QList<ClipRepresentation>& reps, const VimoSettings& settings) const;
    std::pair<QString, qint64> redactFlagged(const QString& text, const ClipItem& item,
                                             const VimoSettings& settings) const;
    // The one plain-text flavour a sensitive clip becomes in a protected application.
    PreparedPaste redacted(const QList<ClipRepresentation>& reps, const ClipItem& item, const VimoSettings& settings,
                           bool wasCleaned) const;

    const TextCleaning& cleaner_;
    const RichTextSanitizing& sanitizer_;
    const SecretScanning& scanner_;
    const Redacting& redactor_;
    const BundleFormatting& bundler_;
    QTimeZone timeZone_;
};

} // namespace vimo
