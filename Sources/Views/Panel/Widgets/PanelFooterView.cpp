#include "Views/Panel/Widgets/PanelFooterView.h"

#include "BelorDesign/Views/BelorFooterAction.h"
#include "BelorDesign/Views/BelorKeycap.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVBoxLayout>

namespace vimo {

PanelFooterView::PanelFooterView(const PanelFooterContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void PanelFooterView::setContext(const PanelFooterContext& context) {
    if (context == context_)
        return;
    context_ = context;
    rebuild();
}

void PanelFooterView::rebuild() {
    footer_ = PanelFooterHints::footer(context_);
    QList<BelorKeyHintBar::Hint> hints;
    for (const PanelHint& h : std::as_const(footer_.hints))
        hints.append({h.keys, h.label});
    // Fresh actions each time; the modifier is the panel's ⌘ (Ctrl), which does nothing without a key.
    const QPointer<PanelFooterView> self(this);
    const QList<BelorFooterAction> actions{
        BelorFooterAction::make(QStringLiteral("gearshape"), QStringLiteral("Settings"), std::nullopt,
                                Qt::ControlModifier, QStringLiteral("panel.footer.settings"),
                                [self] {
                                    if (self)
                                        emit self->settingsRequested();
                                }),
        BelorFooterAction::make(QStringLiteral("power"), QStringLiteral("Quit Vimo"), std::nullopt, Qt::ControlModifier,
                                QStringLiteral("panel.footer.quit"),
                                [self] {
                                    if (self)
                                        emit self->quitRequested();
                                }),
    };
    auto* bar = new BelorKeyHintBar(footer_.title, hints, actions, this);
    // The search field keeps the keyboard: a click on a button must not take it.
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    if (bar_) {
        delete layout()->replaceWidget(bar_, bar); // the item that held the old bar is ours to delete
        delete bar_;
    } else {
        layout()->addWidget(bar);
    }
    bar_ = bar;
    setFixedHeight(bar_->height());
}

} // namespace vimo
