/*
 * Joins a draggable track and an editable number label around one value, while a logic object does
 * the range, step and text arithmetic. Drags and committed edits both go through userSet, which
 * stores the value, refreshes both parts and emits a signal only on a real change. Outside code
 * uses setValue, which refreshes in the same way but emits nothing. During an edit the label keeps
 * the typed text, and an application-wide event filter watches for clicks that should end the
 * edit.
 */
#include "BelorDesign/Views/BelorSlider.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorMetrics.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vimo {

class BelorSliderTrack final : public QWidget {
public:
    explicit BelorSliderTrack(BelorSlider* slider) : QWidget(slider), slider_(slider) {
        setFixedHeight(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(40);
        setObjectName(QStringLiteral("slider-track"));
    }

    // The logic gives the thumb's left edge. In the track's height of 20 the 16 high thumb starts
    // at 2. Painting and hit testing both use this rectangle, so they agree.
    QRectF thumbRect() const {
        const double x = slider_->logic_.thumbOffset(slider_->value_, width());
        return QRectF(x, (height() - 16) / 2.0, 16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const QRectF base(0, (height() - 5) / 2.0, w, 5);
        belorFillRoundedRect(p, base, 2.5, BelorColors::surfaceTertiary().resolved());
        const double fill = slider_->logic_.fillWidth(slider_->value_, w);
        const QColor tint = slider_->tint();
        // The gradient's length is kept at 1 or more, because at a fill of 0 its start and end
        // would coincide.
        QLinearGradient g(0, 0, std::max(1.0, fill), 0);
        g.setColorAt(0, belorWithOpacity(tint, 0.8));
        g.setColorAt(1, tint);
        QPainterPath fillPath;
        fillPath.addRoundedRect(QRectF(0, base.top(), fill, 5), 2.5, 2.5);
        p.fillPath(fillPath, g);
        const QRectF thumb = thumbRect();
        const BelorShadow& shadow = BelorShadow::thumb();
        for (int i = 3; i >= 1; --i) { // a soft shadow of the token's radius
            QColor c = shadow.color;
            // Three ellipses, grown by 1.5, 1 and 0.5, each carry a third of the alpha and add up
            // towards the middle. For an alpha of 0.3 the outer rim gets 0.1 and the centre about
            // 0.27.
            c.setAlphaF(float(shadow.color.alphaF() / 3.0));
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(thumb.translated(shadow.x, shadow.y).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
        }
        p.setBrush(Qt::white);
        p.drawEllipse(thumb);
    }

    void mousePressEvent(QMouseEvent* e) override {
        const QPointF pos = e->position();
        const QRectF thumb = thumbRect();
        // Only a left press on the thumb, with 2 pixels to spare around it, starts a drag. Other
        // presses are ignored and passed to the parent, so a click on the bare track does not move
        // the value.
        if (e->button() != Qt::LeftButton || !thumb.adjusted(-2, -2, 2, 2).contains(pos)) {
            e->ignore();
            return;
        }
        // Remember where on the thumb it was grabbed: a press that does not move changes nothing.
        grab_ = pos.x() - thumb.center().x();
        dragging_ = true;
        e->accept();
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_)
            return;
        // The grab offset goes along so that the thumb does not jump to centre itself under the
        // pointer. Grabbed 3 pixels right of its centre, it keeps that distance; no result leaves
        // the value alone.
        if (auto v = slider_->logic_.valueForDrag(e->position().x(), width(), grab_))
            slider_->userSet(*v);
    }

    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    BelorSlider* slider_;
    bool dragging_ = false;
    double grab_ = 0;
};

BelorSliderLabelField::BelorSliderLabelField(BelorSlider* slider, QWidget* parent)
    : QLineEdit(parent), slider_(slider) {
    setFrame(false);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(BelorFont::systemMono(12, QFont::Medium));
    setFixedWidth(56);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    setObjectName(QStringLiteral("slider-label"));
    // textEdited fires for the user's typing but not for setText, so showing a value does not run
    // the filter.
    connect(this, &QLineEdit::textEdited, this, &BelorSliderLabelField::onTextEdited);
    // Return only drops the focus; focusOutEvent then does the commit, so there is one way for an
    // edit to end.
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
}

BelorSliderLabelField::~BelorSliderLabelField() {
    setMonitor(false);
}

// Does nothing during an edit, so a value set from outside cannot overwrite what is being typed.
void BelorSliderLabelField::showValue(double value) {
    if (!editing_)
        setText(slider_->logic_.formattedValue(value));
}

void BelorSliderLabelField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // A click activates in mousePressEvent, after the caret has been placed; the window coming back to the front
    // does not start an edit of its own.
    if (e->reason() == Qt::MouseFocusReason || e->reason() == Qt::ActiveWindowFocusReason ||
        e->reason() == Qt::PopupFocusReason)
        return;
    activate();
}

// Starts an edit with the number selected. If the text is "50 px" and its numeric part "50",
// characters 0 and 1 are selected; without a numeric part the whole text is.
void BelorSliderLabelField::activate() {
    activating_ = true;
    editing_ = true;
    const QString part = slider_->logic_.numericPart(text());
    const qsizetype at = part.isEmpty() ? -1 : text().indexOf(part);
    if (at >= 0)
        setSelection(int(at), int(part.size())); // typing replaces the number and keeps the unit
    else
        selectAll();
    activating_ = false;
    setMonitor(true);
}

void BelorSliderLabelField::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    // Only the click that starts the edit selects the number; later clicks just place the caret.
    if (!editing_ && e->button() == Qt::LeftButton)
        activate();
}

void BelorSliderLabelField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (activating_)
        return;
    setMonitor(false);
    commitEdit();
}

void BelorSliderLabelField::onTextEdited(const QString& typed) {
    if (filtering_)
        return;
    // A result means the typed text has to be replaced. The caret is set afterwards because
    // setText moves it to the end.
    if (const auto filtered = slider_->logic_.filterTyping(typed, cursorPosition())) {
        filtering_ = true;
        setText(filtered->text);
        setCursorPosition(filtered->caret);
        filtering_ = false;
    }
}

// editing_ is cleared first, since showValue, called from userSet, skips its work during an edit.
// The last setText is still needed: text that yields no value, or the same value, does not reach
// showValue, and this restores the formatted form.
void BelorSliderLabelField::commitEdit() {
    if (!editing_)
        return;
    editing_ = false;
    if (const auto v = slider_->logic_.commit(text()))
        slider_->userSet(*v);
    setText(slider_->logic_.formattedValue(slider_->value_));
}

// Keeps the filter installed only while an edit runs. Repeated calls with the same state do
// nothing, so the destructor can call it in any case.
void BelorSliderLabelField::setMonitor(bool on) {
    if (on == monitoring_)
        return;
    monitoring_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Sees events for the whole application. Clicking a widget that takes no focus, such as the track,
// would not end the edit by itself, so a left press in the same window but outside the field
// clears the focus here.
bool BelorSliderLabelField::eventFilter(QObject* watched, QEvent* e) {
    if (monitoring_ && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* target = qobject_cast<QWidget*>(watched);
        if (me->button() == Qt::LeftButton && target && target->window() == window() && target != this) {
            const QPoint local = mapFromGlobal(me->globalPosition().toPoint());
            if (!rect().contains(local))
                clearFocus(); // ends the edit with a commit; the click goes on to its target
        }
    }
    return QLineEdit::eventFilter(watched, e);
}

BelorSlider::BelorSlider(double value, double lower, double upper, double step, const QString& suffix,
                         int fractionDigits, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent), logic_{lower, upper, step, suffix, fractionDigits}, value_(value), tint_(tint) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    track_ = new BelorSliderTrack(this);
    label_ = new BelorSliderLabelField(this, this);
    row->addWidget(track_, 1, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    label_->showValue(value_);
    belorFollowAppearance(this, [this] { belorSetTextColor(label_, BelorColors::text().resolved()); });
}

QColor BelorSlider::tint() const {
    // Looked up on each call when no tint was given, so a repaint picks up the current accent.
    return tint_.value_or(BelorColors::accent());
}

// For outside code: stores the value as given, without limiting it to the range here, and emits no
// signal.
void BelorSlider::setValue(double value) {
    value_ = value;
    label_->showValue(value_);
    track_->update();
}

// For the user's changes. Equal values stop here, so if a drag from 5 yields 5, 5 and 6,
// valueChanged is emitted once, with 6.
void BelorSlider::userSet(double value) {
    if (value == value_)
        return;
    value_ = value;
    label_->showValue(value_);
    track_->update();
    emit valueChanged(value_);
}

} // namespace vimo
