#pragma once

#include <QString>
#include <variant>

namespace vimo {

// What a list row draws at its leading edge.
struct PanelRowIcon {
    struct Symbol {
        QString name; // a symbol name: "lock", "doc", "link", "paintpalette", "text.alignleft", ...
        friend bool operator==(const Symbol&, const Symbol&) = default;
    };
    struct Swatch {
        QString hex; // "#" and six upper-case hexadecimal digits, drawn as a filled square
        friend bool operator==(const Swatch&, const Swatch&) = default;
    };
    struct Thumbnail {
        qint64 itemID = 0; // the item's image at thumbnail size
        friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
    };

    std::variant<Symbol, Swatch, Thumbnail> value;

    static PanelRowIcon symbol(const QString& name) { return {Symbol{name}}; }
    static PanelRowIcon swatch(const QString& hex) { return {Swatch{hex}}; }
    static PanelRowIcon thumbnail(qint64 itemID) { return {Thumbnail{itemID}}; }

    friend bool operator==(const PanelRowIcon&, const PanelRowIcon&) = default;
};

} // namespace vimo
