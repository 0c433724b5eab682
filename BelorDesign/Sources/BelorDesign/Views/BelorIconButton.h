#pragma once

#include <QAbstractButton>
#include <functional>

namespace vimo {

// A plain button that shows one symbol. The footer look adds the hover tile and the press shrink.
class BelorIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { plain, footer };

    BelorIconButton(const QString& symbol, int pointSize, std::function<QColor()> color, QSize frame,
                    Look look = Look::plain, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    bool isHovering() const { return hovering_; }
    qreal pressScale() const { return scale_; }
    qreal hoverOpacity() const { return hoverOpacity_; }

    QSize sizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setPressedLook(bool pressed);

    QString symbol_;
    int pointSize_;
    std::function<QColor()> color_;
    QSize frame_;
    Look look_;
    bool hovering_ = false;
    qreal hoverOpacity_ = 0;
    qreal scale_ = 1.0;
};

} // namespace vimo
