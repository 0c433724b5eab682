/*
 * Lays a settings pane out as one scrolling column of headed cards, with a stretch as its last
 * item that takes the spare height and keeps the content at the top. Additions go in just before
 * that stretch, so sections and loose widgets appear in the order of the calls. Cards are painted
 * by a function that other widgets can share.
 */
#include "Views/Settings/Widgets/SettingsForm.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {

class GroupCard final : public QWidget {
public:
    explicit GroupCard(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        // A repaint is enough, as the card's colours are resolved while painting.
        belorFollowAppearance(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintSettingsCard(p, rect());
    }
};

} // namespace

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    belorSlimScrollBar(verticalScrollBar());
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(22, 6, 22, 16);
    column_->setSpacing(6);
    column_->addStretch(1);
    // QScrollArea needs the content's layout to be in place before this call, or the content would
    // not show. It also takes ownership of content_.
    setWidget(content_);
}

QVBoxLayout* SettingsForm::addSection(const QString& title) {
    // A fresh form holds just the stretch, so this is 0 and the first section gets no gap. After
    // one section the column holds header, card and stretch, so this is 2 and the gap goes between
    // the old card and the new header.
    const int at = column_->count() - 1; // before the stretch
    if (at > 0)
        column_->insertSpacing(at, 12);
    auto* header = belorPlainLabel(title, BelorFont::callout(), content_);
    header->setContentsMargins(4, 0, 0, 0);
    belorSetAccessibleRole(header, QAccessible::Heading);
    belorFollowAppearance(header, [header] { belorSetTextColor(header, BelorColors::textSecondary().resolved()); });
    column_->insertWidget(column_->count() - 1, header);
    auto* card = new GroupCard(content_);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(10);
    column_->insertWidget(column_->count() - 1, card);
    return rows;
}

void SettingsForm::addWidget(QWidget* widget) {
    // The form's content owns the widget from here on. It gets the column's normal spacing, not
    // the extra 12 that sets off a new section.
    widget->setParent(content_);
    column_->insertWidget(column_->count() - 1, widget);
}

void paintSettingsCard(QPainter& p, const QRect& rect) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 0.5 hairline on each side, so that a line centred on this edge stays inside
    // `rect` and is not clipped.
    const QRectF r = QRectF(rect).adjusted(0.25, 0.25, -0.25, -0.25);
    belorFillRoundedRect(p, r, 8, BelorColors::surfaceSecondary().resolved());
    belorStrokeRoundedRect(p, r, 8, BelorColors::border().resolved(), 0.5);
    p.restore();
}

QVBoxLayout* settingsStack(int spacing) {
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace vimo
