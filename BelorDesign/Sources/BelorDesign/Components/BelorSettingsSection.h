#pragma once

#include <QString>
#include <QStringList>

namespace vimo {

// One section of a settings window. `id` identifies the section (rows and the selection compare by it and the
// other fields); `title` is also the pane's header.
struct BelorSettingsSection {
    QString id;
    QString title;
    QString systemImage;
    QStringList searchKeywords;

    bool operator==(const BelorSettingsSection&) const = default;
};

} // namespace vimo
