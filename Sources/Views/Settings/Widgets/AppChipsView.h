#pragma once

#include "Models/AppRef.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QToolButton;

namespace vimo {

// A wrapping row of removable application chips followed by an "Add App…" chip. It shows what it is given and
// reports what the user does; the owner decides what that changes. Names are shown as plain text, since they come
// from desktop files anyone can write.
class AppChipsView final : public QWidget {
    Q_OBJECT
public:
    // `identifier` prefixes the object names: identifier + ".chip." + bundle id, and identifier + ".add".
    explicit AppChipsView(QString identifier, QWidget* parent = nullptr);

    void setApps(const QList<AppRef>& apps);
    const QList<AppRef>& apps() const { return apps_; }

    // The application's icon for its glyph; without one (or when it gives a null icon) the glyph shows the name's
    // first letter. Read when the chips are made.
    std::function<QIcon(const QString& bundleID)> iconFor;
    std::function<void(const QString& bundleID)> onRemove;
    std::function<void()> onAdd;

    QToolButton* addChip() const { return add_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeChip(const AppRef& app);
    void removeRequested(const QString& bundleID);

    QString identifier_;
    QList<AppRef> apps_;
    QList<QWidget*> chips_;
    QToolButton* add_;
};

} // namespace vimo
