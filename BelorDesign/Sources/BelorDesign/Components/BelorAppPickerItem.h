#pragma once

#include <QIcon>
#include <QString>

namespace vimo {

struct BelorAppPickerItem {
    QString id; // the selection key, unique within one list
    QString name;
    QString detail;
    QIcon icon; // null shows a placeholder tile
    bool isRunning = false;

    bool operator==(const BelorAppPickerItem& o) const {
        return id == o.id && name == o.name && detail == o.detail && icon.cacheKey() == o.icon.cacheKey() &&
               isRunning == o.isRunning;
    }
};

} // namespace vimo
