/*
 * Lays a single HUD card, built once from the notice's title, caption and symbol name, edge to
 * edge in the widget, and keeps a copy of the notice.
 */
#include "Views/Panel/Widgets/PanelNoticeView.h"

#include "BelorDesign/Views/BelorBanner.h"

#include <QVBoxLayout>

namespace vimo {

PanelNoticeView::PanelNoticeView(const PanelNotice& notice, QWidget* parent) : QWidget(parent), notice_(notice) {
    setObjectName(QStringLiteral("panel.hud"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    card_ = new BelorHUD(notice.title(), notice.caption(), notice.symbolName(), this);
    layout->addWidget(card_);
}

} // namespace vimo
