/*
 * Converts the paste formatting choice to and from its stored name. The reverse lookup compares
 * against rawValue, so the spelling exists in one place.
 */
#pragma once

#include <QString>
#include <optional>

namespace vimo {

// How a single standard paste treats rich text.
enum class PasteFormatting { asCopied, withoutColours, plainText };

inline QString rawValue(PasteFormatting v) {
    switch (v) {
    case PasteFormatting::asCopied: return QStringLiteral("asCopied");
    case PasteFormatting::withoutColours: return QStringLiteral("withoutColours");
    case PasteFormatting::plainText: return QStringLiteral("plainText");
    }
    return {};
}
inline std::optional<PasteFormatting> pasteFormattingFromRawValue(const QString& raw) {
    // The comparison is case-sensitive: "plaintext" matches nothing and yields nullopt.
    for (auto v : {PasteFormatting::asCopied, PasteFormatting::withoutColours, PasteFormatting::plainText})
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

} // namespace vimo
