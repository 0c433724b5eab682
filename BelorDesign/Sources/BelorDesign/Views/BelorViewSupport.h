#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QLabel;
class QPainter;
class QScrollBar;
class QRectF;
class QWidget;

namespace vimo {

// Runs `apply` now and again whenever the appearance turns light or dark, for as long as `widget` lives.
void belorFollowAppearance(QWidget* widget, std::function<void()> apply);
// A label that never interprets its text as markup: names and titles from outside are shown as they are.
QLabel* belorPlainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
void belorSetTextColor(QWidget* widget, const QColor& color);
void belorFillRoundedRect(QPainter& p, const QRectF& rect, qreal radius, const QColor& color);
void belorStrokeRoundedRect(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, qreal width);
// A slim vertical scroll indicator in the window's own colours, light or dark, instead of the style's full bar with
// its arrows (which Fusion draws light in either appearance).
void belorSlimScrollBar(QScrollBar* bar);

// Accessibility traits that plain widgets do not have: a role (header, button) and the selected state.
void belorSetAccessibleRole(QWidget* widget, QAccessible::Role role);
void belorSetAccessibleSelected(QWidget* widget, bool selected);
// The value a screen reader reads for a control that is not a standard Qt one.
void belorSetAccessibleValue(QWidget* widget, const QString& value);
QString belorAccessibleValue(const QWidget* widget);

} // namespace vimo
