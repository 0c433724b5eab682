#pragma once

#include "Views/Panel/Logic/PanelRow.h"
#include "Views/Panel/Logic/PanelSectionKind.h"

#include <QList>
#include <QString>

namespace vimo {

// A titled group of rows. Its identity is its kind, so it stays the same section when its title changes from
// "1 result" to "2 results".
struct PanelSection {
    PanelSectionKind kind = PanelSectionKind::recent;
    QString title;
    QList<PanelRow> rows;

    QString id() const { return caseName(kind); }

    friend bool operator==(const PanelSection&, const PanelSection&) = default;
};

} // namespace vimo
