#pragma once

#include "Views/Panel/Logic/PanelFooterContext.h"
#include "Views/Panel/Logic/PanelHint.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// What the footer bar shows: an optional leading title and the key hints, in display order.
struct PanelFooter {
    std::optional<QString> title;
    QList<PanelHint> hints;

    friend bool operator==(const PanelFooter&, const PanelFooter&) = default;
};

namespace PanelFooterHints {

// The hints that fit the panel's state. Pure.
PanelFooter footer(const PanelFooterContext& context);

} // namespace PanelFooterHints
} // namespace vimo
