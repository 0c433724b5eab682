#pragma once

#include <QList>
#include <QString>

namespace vimo {

// One footer key hint: its key caps in order ("⌘", "↩") and what they do.
struct PanelHint {
    QList<QString> keys;
    QString label;

    friend bool operator==(const PanelHint&, const PanelHint&) = default;
};

} // namespace vimo
