#pragma once

#include <QStringList>
#include <QWidget>

namespace vimo {

// A caption line with keycaps: the leading text, one keycap per key, the trailing text (empty texts left out),
// read out as one text.
class SettingsKeyNote final : public QWidget {
    Q_OBJECT
public:
    SettingsKeyNote(const QString& leading, const QStringList& keys, const QString& trailing,
                    QWidget* parent = nullptr);
};

} // namespace vimo
