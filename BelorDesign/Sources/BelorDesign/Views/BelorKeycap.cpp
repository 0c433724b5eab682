/*
 * Small keyboard hints and the bars that hold them. A keycap paints one key, a key hint puts
 * several keycaps before a label, and the two bars arrange hints or icon buttons around a stretch
 * that pushes the trailing group to the far end. Both bars make their buttons through
 * footerButton, which ties an action value to a BelorIconButton. Contents are fixed at
 * construction, except that a keycap can be given another key.
 */
#include "BelorDesign/Views/BelorKeycap.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorIconButton.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vimo {

BelorKeycap::BelorKeycap(const QString& key, QWidget* parent) : QWidget(parent), key_(key) {
    setFont(BelorFont::tag());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key);
    belorSetAccessibleRole(this, QAccessible::StaticText);
    belorFollowAppearance(this, [] {});
}

void BelorKeycap::setKey(const QString& key) {
    if (key == key_)
        return;
    key_ = key;
    setAccessibleName(key);
    // The width depends on the key and the size policy is fixed, so the layout must ask for the
    // new size hint; update() alone would repaint within the old width.
    updateGeometry();
    update();
}

QSize BelorKeycap::sizeHint() const {
    // The 8 is 4 of padding on each side, and rounding up avoids cutting the text. A key 7 wide
    // gives 15 and is raised to 18, a square cap; one 31.2 wide gives 39.2 and becomes 40.
    const qreal w = QFontMetricsF(font()).horizontalAdvance(key_) + 8;
    return {std::max(18, int(std::ceil(w))), 18};
}

void BelorKeycap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorFillRoundedRect(p, rect(), 4, BelorColors::surfaceTertiary().resolved());
    p.setPen(BelorColors::text().resolved());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, key_);
}

BelorKeyHint::BelorKeyHint(const QStringList& keys, const QString& label, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const QString& k : keys)
        row->addWidget(new BelorKeycap(k, this), 0, Qt::AlignVCenter);
    auto* text = belorPlainLabel(label, BelorFont::caption(), this);
    row->addWidget(text, 0, Qt::AlignVCenter);
    // The whole hint is described by one name: keys "A" and "B" with label "Save" give "A B Save".
    setAccessibleName(keys.join(QLatin1Char(' ')) + QLatin1Char(' ') + label);
    belorSetAccessibleRole(this, QAccessible::StaticText);
    belorFollowAppearance(this, [text] { belorSetTextColor(text, BelorColors::textSubdued().resolved()); });
}

namespace {
BelorIconButton* footerButton(const BelorFooterAction& a, int pointSize, std::function<QColor()> color, QSize frame,
                              BelorIconButton::Look look, QWidget* parent) {
    auto* b = new BelorIconButton(a.icon, pointSize, std::move(color), frame, look, parent);
    b->setToolTip(a.tooltip);
    b->setAccessibleName(a.tooltip);
    // Without an identifier the object name is left empty.
    b->setObjectName(a.accessibilityID.value_or(QString()));
    // The lambda keeps its own copy of the action, because the reference to the footer value need
    // not outlive this call. An action may be empty; the button is then still shown and clickable
    // but does nothing.
    auto action = a.action;
    QObject::connect(b, &QAbstractButton::clicked, b, [action] {
        if (action)
            action();
    });
    return b;
}
} // namespace

BelorKeyHintBar::BelorKeyHintBar(std::optional<QString> leadingLabel, const QList<Hint>& hints,
                                 const QList<BelorFooterAction>& trailing, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    // Stays null when there is no leading label, which is why the appearance callback below tests
    // it before use.
    QLabel* leading = nullptr;
    if (leadingLabel) {
        leading = belorPlainLabel(*leadingLabel, BelorFont::system(11, QFont::Medium), this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    for (const Hint& h : hints)
        row->addWidget(new BelorKeyHint(h.keys, h.label, this), 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The buttons get a layout of their own, so their spacing can be changed apart from that of
    // the hints.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    for (const BelorFooterAction& a : trailing)
        actions->addWidget(footerButton(
            a, 13, [] { return BelorColors::textSubdued().resolved(); }, QSize(22, 22), BelorIconButton::Look::plain,
            this));
    row->addLayout(actions);
    belorFollowAppearance(this, [leading] {
        if (leading)
            belorSetTextColor(leading, BelorColors::text().resolved());
    });
}

void BelorKeyHintBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A hairline along the top edge, half a unit high, separates the bar from what lies above it.
    p.fillRect(QRectF(0, 0, width(), 0.5), BelorColors::separator().resolved());
}

BelorFooterToolbar::BelorFooterToolbar(const QList<BelorFooterAction>& leading,
                                       const QList<BelorFooterAction>& trailing, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    // A function is passed rather than a finished colour, since each button calls it again
    // whenever it paints.
    const auto color = [] { return BelorColors::textSecondary().resolved(); };
    // 14-point symbol plus 4 on every side.
    for (const BelorFooterAction& a : leading)
        row->addWidget(footerButton(a, 14, color, QSize(24, 24), BelorIconButton::Look::footer, this));
    // The stretch is added even if one list is empty, so trailing buttons stay at the far end
    // without any leading ones.
    row->addStretch(1);
    for (const BelorFooterAction& a : trailing)
        row->addWidget(footerButton(a, 14, color, QSize(24, 24), BelorIconButton::Look::footer, this));
}

} // namespace vimo
