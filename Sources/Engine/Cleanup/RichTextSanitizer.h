#pragma once

#include "Engine/Cleanup/HTMLColourStripper.h"
#include "Engine/Cleanup/RTFColourStripper.h"
#include "Protocols/RichTextSanitizing.h"

namespace vimo {

// Colour and font stripping of the HTML and RTF flavours. Immutable; safe to call from any thread.
class RichTextSanitizer final : public RichTextSanitizing {
public:
    HTMLColourStripper html;
    RTFColourStripper rtf;

    RichTextSanitizer() = default;
    RichTextSanitizer(HTMLColourStripper h, RTFColourStripper r) : html(h), rtf(std::move(r)) {}

    QString sanitizeHTML(const QString& text, bool removeColours, bool removeFonts) const override {
        return html.sanitize(text, removeColours, removeFonts);
    }
    std::optional<QByteArray> sanitizeRTF(const QByteArray& data, bool removeColours, bool removeFonts) const override {
        return rtf.sanitize(data, removeColours, removeFonts);
    }
};

} // namespace vimo
