#pragma once

#include "Core/Unicode.h"
#include "Models/ClipKind.h"
#include "Models/SearchQuery.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace vimo {

// Turns the panel's search text into free text plus an optional "@app" filter and an optional "is:kind" filter.
// Works on characters (grapheme clusters); token ranges are UTF-16 offsets into the text given.
class SearchQueryParser final {
public:
    struct Token {
        struct App {
            QString name; // as typed, without "@" and quotes
            friend bool operator==(const App&, const App&) = default;
        };
        struct Type {
            ClipKind kind;
            friend bool operator==(const Type&, const Type&) = default;
        };
        using Kind = std::variant<App, Type>;

        Kind kind;
        TextRange range; // from the token's first character to just after its last

        friend bool operator==(const Token&, const Token&) = default;
    };

    SearchQueryParser() = delete;

    static SearchQuery parse(const QString& text);
    // In text order, non-overlapping.
    static QList<Token> tokens(const QString& text);

private:
    class Characters;
    static std::optional<Token> appToken(const Characters& text, qsizetype at);
    static std::optional<Token> typeToken(const Characters& text, qsizetype at);
};

} // namespace vimo
