/*
 * Helpers that give plain Qt widgets theme-aware colours, rounded painting and accessibility
 * traits. The traits live on the widget as dynamic properties: a setter first makes sure the
 * accessibility factory is installed, then stores its value, and the factory builds an interface
 * that reads the properties back when Qt asks for one. Colours that depend on the appearance go
 * through one function that runs a callback at once and again at each change.
 */
#include "BelorDesign/Views/BelorViewSupport.h"

#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

namespace vimo {

namespace {
// An unset property reads back as an invalid QVariant, which tells a trait that was never given
// apart from one set to false, 0 or an empty string.
const char* const kRole = "belorAccessibleRole";
const char* const kSelected = "belorAccessibleSelected";
const char* const kValue = "belorAccessibleValue";

// Reports the role and selected state set through the functions below, and everything else as Qt would.
class TraitAccessible final : public QAccessibleWidget {
public:
    // The role is fixed when the interface is built, while the value and the selected state are
    // read from the widget at each query.
    explicit TraitAccessible(QWidget* w)
        : QAccessibleWidget(w, w->property(kRole).isValid() ? QAccessible::Role(w->property(kRole).toInt())
                                                            : QAccessible::Client) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value && widget()->property(kValue).isValid())
            return widget()->property(kValue).toString();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant sel = widget()->property(kSelected);
        if (sel.isValid()) {
            s.selectable = true;
            s.selected = sel.toBool();
        }
        return s;
    }
};

// Returning null for a widget without traits lets Qt go on to its other factories.
QAccessibleInterface* traitFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && (w->property(kRole).isValid() || w->property(kSelected).isValid() || w->property(kValue).isValid()))
        return new TraitAccessible(w);
    return nullptr;
}

void installFactoryOnce() {
    // The initialiser of a function-local static runs once, so repeated calls from the setters
    // register a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(traitFactory);
        return true;
    }();
    (void)installed;
}
} // namespace

void belorFollowAppearance(QWidget* widget, std::function<void()> apply) {
    apply();
    // With `widget` as the context object, Qt drops the connection when the widget is destroyed,
    // so the captured pointer is not used after that.
    QObject::connect(&BelorAppearance::shared(), &BelorAppearance::changed, widget, [widget, apply](bool) {
        apply();
        widget->update();
    });
}

QLabel* belorPlainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

void belorSetTextColor(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    // All three groups are set, so the text keeps this colour in an inactive window and on a
    // disabled widget.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::WindowText, color);
        pal.setColor(group, QPalette::Text, color);
        pal.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(pal);
}

void belorFillRoundedRect(QPainter& p, const QRectF& rect, qreal radius, const QColor& color) {
    if (color.alpha() == 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, color);
}

void belorStrokeRoundedRect(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, qreal width) {
    QPainterPath path;
    // With width 2 and radius 8 the centre line moves in by 1 and gets radius 7, so the outer edge
    // of the stroke follows `rect` at radius 8.
    const qreal inset = width / 2; // an inner stroke
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    p.strokePath(path, QPen(color, width));
}

void belorSetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installFactoryOnce();
    widget->setProperty(kRole, int(role));
}

void belorSetAccessibleSelected(QWidget* widget, bool selected) {
    installFactoryOnce();
    // Qt's own button interface wins over ours for buttons; it reports the state as checked.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // Signals are blocked so that toggled() listeners do not take this for a user's action.
        // setCheckable comes first because setChecked has no effect on a button that is not
        // checkable.
        QSignalBlocker block(button);
        button->setCheckable(true);
        button->setChecked(selected);
    }
    // The old value is read before it is overwritten: the first call sets the state silently, and
    // later calls announce it only when it flips.
    const QVariant old = widget->property(kSelected);
    widget->setProperty(kSelected, selected);
    if (old.isValid() && old.toBool() != selected && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace vimo

namespace vimo {

void belorSetAccessibleValue(QWidget* widget, const QString& value) {
    installFactoryOnce();
    widget->setProperty(kValue, value);
}

QString belorAccessibleValue(const QWidget* widget) {
    return widget->property(kValue).toString();
}

void belorSlimScrollBar(QScrollBar* bar) {
    belorFollowAppearance(bar, [bar] {
        // The style sheet holds a literal colour, so it is rebuilt at each appearance change.
        // HexArgb keeps the alpha, which the plain #RRGGBB form would lose.
        const QColor thumb = belorWithOpacity(BelorColors::textSubdued().resolved(), 0.45);
        bar->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                                          "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                                          " min-height: 24px; margin: 1px; }"
                                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                                          " { height: 0; border: none; }"
                                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                          " { background: transparent; }")
                               .arg(thumb.name(QColor::HexArgb)));
    });
}

} // namespace vimo
