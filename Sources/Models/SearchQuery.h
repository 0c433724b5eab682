#pragma once

#include "Models/ClipKind.h"

#include <QString>
#include <optional>

namespace vimo {

// Free text with an optional application filter and an optional kind filter.
struct SearchQuery {
    QString text;               // tokens removed, single spaces, trimmed
    std::optional<QString> app; // as typed, without "@" and quotes
    std::optional<ClipKind> kind;

    friend bool operator==(const SearchQuery&, const SearchQuery&) = default;
};

} // namespace vimo
