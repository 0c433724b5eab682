#pragma once

#include <QString>
#include <optional>

namespace vimo {

// The one status banner above the list.
struct PanelBanner {
    // Which condition the banner reports; also what its button does.
    enum class Kind { stack, accessibility, pasteboardPrivacy, secureInput, storeError };
    // warning and danger use the design library's banner tones, accent the product's accent tint.
    enum class Tone { warning, danger, accent };

    Kind kind = Kind::stack;
    Tone tone = Tone::warning;
    QString systemImage;
    QString message;
    std::optional<QString> buttonTitle; // none: no button

    friend bool operator==(const PanelBanner&, const PanelBanner&) = default;
};

} // namespace vimo
