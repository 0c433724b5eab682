#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <optional>

namespace vimo {

enum class BelorButtonVariant { primary, secondary, destructive };

// A full-width button with the library's press effect (scaled to 0.97 while pressed).
class BelorButton final : public QAbstractButton {
    Q_OBJECT
public:
    BelorButton(const QString& label, std::optional<QString> icon, BelorButtonVariant variant,
                QWidget* parent = nullptr);
    BelorButtonVariant variant() const { return variant_; }
    QColor fillColor() const;
    QColor contentColor() const;
    qreal pressScale() const { return scale_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> icon_;
    BelorButtonVariant variant_;
    qreal scale_ = 1.0;
};

// The compact style for destructive actions: danger text on a tinted tile, 22 high, 70% opacity while pressed.
class BelorDestructiveButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit BelorDestructiveButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A switch-style toggle: the label, a flexible gap and a 44 by 26 switch. Only the switch takes the click.
class BelorToggle final : public QWidget {
    Q_OBJECT
public:
    explicit BelorToggle(const QString& label, bool on = false, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on);
    QWidget* switchWidget() const { return switch_; }
    // 0 at the leading end, 1 at the trailing end (animated).
    qreal thumbPosition() const { return position_; }

signals:
    void toggled(bool on);

private:
    friend class BelorToggleSwitch;
    bool on_;
    qreal position_;
    quint64 animationRun_ = 0;
    QWidget* switch_;
};

// The hover highlight: a tinted rounded rectangle behind `widget` while the pointer is over it.
void belorHoverEffect(QWidget* widget);
bool belorIsHovering(const QWidget* widget);

// A rounded secondary surface holding `content`, clipped to its corners, with an optional hairline border.
class BelorCard final : public QWidget {
    Q_OBJECT
public:
    BelorCard(bool showBorder, QWidget* content, QWidget* parent = nullptr);
    bool showsBorder() const { return showBorder_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool showBorder_;
};

// A placeholder for an empty list: a large faint symbol, a title and a message.
class BelorEmptyState final : public QWidget {
    Q_OBJECT
public:
    BelorEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);
};

} // namespace vimo
