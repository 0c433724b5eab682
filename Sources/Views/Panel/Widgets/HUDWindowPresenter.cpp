#include "Views/Panel/Widgets/HUDWindowPresenter.h"

#include "Views/Panel/Logic/PanelPositioner.h"
#include "Views/Panel/Widgets/PanelNoticeView.h"

#include <QGuiApplication>
#include <QPainterPath>

namespace vimo {

HUDWindowPresenter::HUDWindowPresenter(CompositingQuery isCompositing) : isCompositing_(std::move(isCompositing)) {}

HUDWindowPresenter::~HUDWindowPresenter() = default;

void HUDWindowPresenter::makeWindow() {
    // A tool-tip window is not managed by the window manager: it is never given the focus, never moved from where
    // it is put, and stays above other windows, full-screen ones included.
    window_ = std::make_unique<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                     Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    window_->setObjectName(QStringLiteral("panel.hud.window"));
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HUDWindowPresenter::present(const PanelNotice& notice, QPoint pointer) {
    if (!window_)
        makeWindow();
    delete content_.data();
    content_ = new PanelNoticeView(notice, window_.get());
    // Sized and placed here rather than by a layout, so the window's size is final before it is placed; a child
    // added to a window already on screen also has to be shown by hand.
    const QRect card(QPoint(kPadding, kPadding), content_->sizeHint());
    const QSize size = card.size() + QSize(2 * kPadding, 2 * kPadding);
    content_->setGeometry(card);
    content_->show();

    const QRectF area = PanelPositioner::visibleArea(PanelPositioner::screens(), QPointF(pointer),
                                                     PanelPositioner::primaryScreen(), QRectF(QPointF(0, 0), size));
    const QPoint origin = PanelPositioner::besidePointer(QSizeF(size), QPointF(pointer), area).toPoint();
    window_->setFixedSize(size);
    window_->setGeometry(QRect(origin, size));

    if (isCompositing_ && isCompositing_()) {
        window_->clearMask();
    } else {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card), 12, 12);
        window_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    window_->show();
    window_->raise();
    window_->repaint();
}

void HUDWindowPresenter::dismiss() {
    if (window_)
        window_->hide();
}

} // namespace vimo
