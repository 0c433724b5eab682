#pragma once

#include "Models/ClipItem.h"
#include "Views/Panel/Logic/CharacterRange.h"
#include "Views/Panel/Logic/PanelRowIcon.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// One line of the clip list. Every field takes part in equality, so a reload that changes only an item's copy
// count or pin state gives a different row.
struct PanelRow {
    ClipItem item;
    int index = 0;                    // position in the flat list over all sections, from 0
    QList<CharacterRange> highlights; // characters of `title` the search text matched
    bool isMonospaced = false;
    std::optional<int> shortcutNumber; // 1 to 9 for the first nine rows
    PanelRowIcon icon;
    QString title;
    std::optional<QString> detail; // "1920 × 1080" for images of known size

    qint64 id() const { return item.id; }

    friend bool operator==(const PanelRow&, const PanelRow&) = default;
};

} // namespace vimo
