#pragma once

#include <QString>

namespace vimo {

// Which state the footer's key hints describe.
struct PanelFooterContext {
    enum class Kind { multi, emptyHistory, noResults, standard, secret, cleaned, stack };

    Kind kind = Kind::standard;
    // multi only: the number of selected items and the names of the default and the other multi-paste mode.
    int count = 0;
    QString defaultLabel;
    QString alternateLabel;

    static PanelFooterContext multi(int count, const QString& defaultLabel, const QString& alternateLabel) {
        return {Kind::multi, count, defaultLabel, alternateLabel};
    }
    static PanelFooterContext of(Kind kind) { return {kind, 0, {}, {}}; }

    friend bool operator==(const PanelFooterContext&, const PanelFooterContext&) = default;
};

} // namespace vimo
