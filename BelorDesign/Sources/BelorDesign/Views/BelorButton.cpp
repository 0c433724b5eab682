/*
 * Buttons, a switch toggle, a hover highlight, a card and an empty-list placeholder, mostly
 * painted by hand instead of by the native style. Animated state sits in plain members such as a
 * scale, a position or an opacity. An input or a state change starts BelorMotion::animate, its
 * callback stores the new value and requests a repaint, and the paint code reads the member. Fill
 * colours are looked up during painting, while child labels and symbols get theirs from an
 * appearance callback.
 */
#include "BelorDesign/Views/BelorButton.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorMetrics.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vimo {

BelorButton::BelorButton(const QString& label, std::optional<QString> icon, BelorButtonVariant variant, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), variant_(variant) {
    setText(label);
    setFont(BelorFont::headline());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // The animation is given the current scale_ as its start, so a release halfway through the
    // press returns from the size reached instead of jumping to 0.97 first.
    const auto press = [this](bool down) {
        BelorMotion::animate(this, scale_, down ? 0.97 : 1.0, BelorAnimation::springSnappy(),
                             [this](const QVariant& v) {
                                 scale_ = v.toReal();
                                 update();
                             });
    };
    connect(this, &QAbstractButton::pressed, this, [press] { press(true); });
    connect(this, &QAbstractButton::released, this, [press] { press(false); });
    // The callback is empty because there are no children to recolour: paintEvent asks for its
    // colours each time.
    belorFollowAppearance(this, [] {});
}

QColor BelorButton::fillColor() const {
    // There is no default label, so a compiler can warn about a variant that is not listed. The
    // destructive case leaves the switch and shares the final return, which gives every path a
    // value.
    switch (variant_) {
    case BelorButtonVariant::primary:
        return BelorColors::accent();
    case BelorButtonVariant::secondary:
        return BelorColors::surfaceSecondary().resolved();
    case BelorButtonVariant::destructive:
        break;
    }
    return BelorColors::danger().resolved();
}

QColor BelorButton::contentColor() const {
    return variant_ == BelorButtonVariant::secondary ? BelorColors::text().resolved() : QColor(Qt::white);
}

QSize BelorButton::sizeHint() const {
    const QFontMetrics fm(font());
    // An icon takes 13 plus a gap of 8, and 24 is 12 of padding on each side: a text 60 wide with
    // an icon needs 60 + 21 + 24 = 105. paintEvent repeats the 13 and 8, so change them together.
    const int w = fm.horizontalAdvance(text()) + (icon_ ? 13 + 8 : 0) + 24;
    return {w, fm.height() + 18};
}

void BelorButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Moving the origin to the centre before scaling makes the button shrink evenly towards its
    // middle. Only the drawing shrinks; the widget's geometry and click area stay the same.
    p.translate(r.center());
    p.scale(scale_, scale_);
    p.translate(-r.center());
    belorFillRoundedRect(p, r, 12, fillColor());
    const QFontMetricsF fm(font());
    const qreal textW = fm.horizontalAdvance(text());
    const qreal total = textW + (icon_ ? 13 + 8 : 0);
    // Icon and text are centred as one group. In a button with its centre at 100, a text 60 wide
    // with an icon totals 81, so the icon starts at 59.5 and the text at 80.5.
    qreal x = r.center().x() - total / 2;
    if (icon_) {
        BelorSymbol::paint(p, *icon_, QRectF(x, r.center().y() - 6.5, 13, 13), QBrush(contentColor()));
        x += 13 + 8;
    }
    p.setPen(contentColor());
    p.drawText(QRectF(x, 0, textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        // The focus ring is drawn without the press scale, so it stays on the full widget bounds
        // while the content shrinks.
        p.resetTransform();
        belorStrokeRoundedRect(p, r, 12, belorWithOpacity(BelorColors::accent(), 0.6), 2);
    }
}

BelorDestructiveButton::BelorDestructiveButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setFont(BelorFont::body());
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    belorFollowAppearance(this, [] {});
}

QSize BelorDestructiveButton::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 20, 22};
}

void BelorDestructiveButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity affects only what is painted after it, so it has to be set before the tile for
    // both tile and text to fade.
    if (isDown())
        p.setOpacity(0.7);
    belorFillRoundedRect(p, rect(), 6, BelorColors::dangerBackground().resolved());
    p.setPen(BelorColors::dangerText().resolved());
    p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// The switch of BelorToggle.
class BelorToggleSwitch final : public QWidget {
public:
    // The switch keeps no on/off state of its own. Input goes through the owner's setOn, and
    // painting reads the owner's private position_, which the friend declaration permits. The
    // owner is also the parent, so it deletes this child.
    explicit BelorToggleSwitch(BelorToggle* owner) : QWidget(owner), owner_(owner) {
        setFixedSize(44, 26);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("toggle-switch"));
        belorSetAccessibleRole(this, QAccessible::CheckBox);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the switch leaves the value alone, so a press can be abandoned by
        // dragging away.
        if (rect().contains(e->position().toPoint()))
            owner_->setOn(!owner_->isOn());
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Other keys go to the base class, which ignores them so that they can travel on to the
        // parent.
        if (e->key() == Qt::Key_Space)
            owner_->setOn(!owner_->isOn());
        else
            QWidget::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor off = BelorColors::surfaceTertiary().resolved(), on = BelorColors::accent(this);
        const qreal t = owner_->position_;
        const QColor track(int(off.red() + (on.red() - off.red()) * t),
                           int(off.green() + (on.green() - off.green()) * t),
                           int(off.blue() + (on.blue() - off.blue()) * t));
        belorFillRoundedRect(p, rect(), 13, track);
        // The thumb is 20 wide with a margin of 3 and travels 18: at position 0 it covers 3 to 23,
        // at position 1 it covers 21 to 41 of the 44.
        const QRectF thumb(3 + t * 18, 3, 20, 20);
        const BelorShadow& shadow = BelorShadow::thumb();
        p.setPen(Qt::NoPen);
        p.setBrush(shadow.color);
        // The shadow is a slightly larger, shifted ellipse and must be drawn before the thumb,
        // which covers all but its rim.
        p.drawEllipse(thumb.translated(shadow.x, shadow.y).adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setBrush(Qt::white);
        p.drawEllipse(thumb);
    }

private:
    BelorToggle* owner_;
};

// position_ starts at the end that matches the initial value, so a toggle created as on shows no
// animation and emits no signal.
BelorToggle::BelorToggle(const QString& label, bool on, QWidget* parent)
    : QWidget(parent), on_(on), position_(on ? 1.0 : 0.0) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = belorPlainLabel(label, BelorFont::body(), this);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    switch_ = new BelorToggleSwitch(this);
    switch_->setAccessibleName(label);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    belorFollowAppearance(this, [text] { belorSetTextColor(text, BelorColors::text().resolved()); });
}

// The value changes at once and only the thumb lags behind, so isOn() is already new when toggled
// is emitted. Setting the current value again does nothing, which keeps two toggles that mirror
// each other from calling back and forth.
void BelorToggle::setOn(bool on) {
    if (on == on_)
        return;
    on_ = on;
    // Only the latest animation moves the thumb: one started for a value set back at once stops the earlier one
    // from finishing on the old end.
    const quint64 run = ++animationRun_;
    BelorMotion::animate(this, position_, on ? 1.0 : 0.0, BelorAnimation::springSnappy(),
                         [this, run](const QVariant& v) {
                             // Switching on and quickly off again starts runs 1 and 2; callbacks
                             // of run 1 then find animationRun_ at 2 and leave position_ alone.
                             if (run != animationRun_)
                                 return;
                             // A spring can overshoot its end. The limits leave a small bounce but
                             // keep the thumb inside the switch: at -0.1 it starts at 1.2, and at
                             // 1.1 it ends at 42.8 of 44.
                             position_ = std::clamp(v.toReal(), -0.1, 1.1);
                             switch_->update();
                         });
    emit toggled(on);
}

namespace {
// Paints the hover tile under the widget's own painting and follows the pointer.
class HoverFilter final : public QObject {
public:
    // The watched widget is also the parent, so the filter dies with it, and belorIsHovering can
    // find it among the children.
    explicit HoverFilter(QWidget* w) : QObject(w) { w->setAttribute(Qt::WA_Hover); }
    bool hovering = false;
    qreal opacity = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::Leave: {
            hovering = e->type() == QEvent::Enter;
            // Starting from the present opacity lets a pointer that leaves during the fade-in fade
            // out from the level reached.
            BelorMotion::animate(this, opacity, hovering ? 1.0 : 0.0, BelorAnimation::fadeQuick(),
                                 [this, w](const QVariant& v) {
                                     opacity = v.toReal();
                                     w->update();
                                 });
            break;
        }
        case QEvent::Paint:
            // A filter sees the paint event before the widget does, so the tile ends up
            // underneath. The painter must be gone before the widget opens its own, which the end
            // of this block ensures.
            if (opacity > 0) {
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                belorFillRoundedRect(p, w->rect(), 8,
                                     belorWithOpacity(BelorColors::surfaceTertiary().resolved(), opacity));
            }
            break;
        default:
            break;
        }
        // The event is only observed; returning true here would keep the widget from painting
        // itself or noticing the pointer.
        return false;
    }
};
} // namespace

void belorHoverEffect(QWidget* widget) {
    // Call this once per widget: each call adds another filter with its own tile, and
    // belorIsHovering answers from the first one it finds.
    widget->installEventFilter(new HoverFilter(widget));
}

bool belorIsHovering(const QWidget* widget) {
    // The filter class has no Q_OBJECT macro, hence dynamic_cast rather than qobject_cast. A
    // widget without the hover effect reports false.
    for (QObject* child : widget->children())
        if (auto* f = dynamic_cast<HoverFilter*>(child))
            return f->hovering;
    return false;
}

BelorCard::BelorCard(bool showBorder, QWidget* content, QWidget* parent) : QWidget(parent), showBorder_(showBorder) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Content may be null for an empty card. Otherwise the layout makes it a child of the card,
    // which then owns it.
    if (content)
        column->addWidget(content);
    belorFollowAppearance(this, [] {});
}

void BelorCard::resizeEvent(QResizeEvent*) {
    // The mask also clips child widgets, which painting rounded corners alone would not do. It is
    // built from the current size, so it must be renewed on every resize.
    QPainterPath path;
    path.addRoundedRect(rect(), 8, 8);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void BelorCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorFillRoundedRect(p, rect(), 8, BelorColors::surfaceSecondary().resolved());
    if (showBorder_)
        belorStrokeRoundedRect(p, rect(), 8, BelorColors::border().resolved(), 0.5);
}

BelorEmptyState::BelorEmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(8);
    auto* symbol = new BelorSymbolView(icon, 24, this);
    auto* titleLabel = belorPlainLabel(title, BelorFont::callout(), this);
    auto* messageLabel = belorPlainLabel(message, BelorFont::caption(), this);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setWordWrap(true);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);
    column->addWidget(messageLabel); // full width, so that it wraps instead of being cut
    // The captured pointers are children of this widget. One base colour serves all three, with
    // the title at full strength, the message at 0.7 and the symbol at 0.5.
    belorFollowAppearance(this, [symbol, titleLabel, messageLabel] {
        const QColor c = BelorColors::textSecondary().resolved();
        symbol->setColor(belorWithOpacity(c, 0.5));
        belorSetTextColor(titleLabel, c);
        belorSetTextColor(messageLabel, belorWithOpacity(c, 0.7));
    });
}

} // namespace vimo
