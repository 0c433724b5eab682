#pragma once

#include "Views/Panel/Logic/CharacterRange.h"

#include <QList>
#include <QString>

namespace vimo {

// The preview of a text that cleaning changes: what will be pasted, and the original with what was taken out.
struct PanelCleanedPreview {
    QString cleaned;
    QString original;
    QList<CharacterRange> removed; // spans of `original` removed or replaced, sorted, without overlaps
    QString caption;               // what was cleaned

    friend bool operator==(const PanelCleanedPreview&, const PanelCleanedPreview&) = default;
};

} // namespace vimo
