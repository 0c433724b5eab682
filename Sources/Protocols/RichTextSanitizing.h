#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vimo {

// Colour and font stripping of rich text flavours.
class RichTextSanitizing {
public:
    virtual ~RichTextSanitizing() = default;
    virtual QString sanitizeHTML(const QString& html, bool removeColours, bool removeFonts) const = 0;
    // Absent when the bytes cannot be read as RTF.
    virtual std::optional<QByteArray> sanitizeRTF(const QByteArray& rtf, bool removeColours,
                                                  bool removeFonts) const = 0;
};

} // namespace vimo
