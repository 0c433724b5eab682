#pragma once

#include <QString>

namespace vimo {

// What the list shows when it has no row.
struct PanelEmptyState {
    enum class Kind {
        noResults, // the search found nothing; `searched` says what was searched for
        none,      // there are rows
        noHistory, // no rows, and nothing was searched for
    };

    Kind kind = Kind::none;
    QString searched;

    static PanelEmptyState noResults(const QString& searched) { return {Kind::noResults, searched}; }
    static PanelEmptyState none() { return {Kind::none, {}}; }
    static PanelEmptyState noHistory() { return {Kind::noHistory, {}}; }

    friend bool operator==(const PanelEmptyState&, const PanelEmptyState&) = default;
};

} // namespace vimo
