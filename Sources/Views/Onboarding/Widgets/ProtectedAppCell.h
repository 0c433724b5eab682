#pragma once

#include "Models/AppRef.h"

#include <QWidget>
#include <functional>

namespace vimo {

// One application the Setup step offers to protect: a monogram tile over the name, tinted with a check mark while
// protected. A button for the pointer, the keyboard (Space, Return) and screen readers.
class ProtectedAppCell final : public QWidget {
    Q_OBJECT
public:
    ProtectedAppCell(AppRef app, bool isSelected, std::function<void()> action, QWidget* parent = nullptr);

    const AppRef& app() const { return app_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The first character of the name; empty for an empty name.
    QString monogram() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The card's rectangle inside the cell; the check mark sticks out of it above and to the right.
    QRectF cardRect() const;
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void trigger();

    AppRef app_;
    bool selected_;
    std::function<void()> action_;
    bool pressed_ = false;
};

} // namespace vimo
