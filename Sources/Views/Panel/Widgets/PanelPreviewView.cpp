/*
 * Stacks the preview frame, the meta lines and the tray in one column, and rebuilds only the parts
 * whose data changed. setPreview compares content and meta separately with the stored preview, so
 * new meta lines leave the body widget in place. Old parts go through panelRetire before their
 * pointers are overwritten. The switch position is kept here, outside the body, so that it carries
 * over to each body built later.
 */
#include "Views/Panel/Widgets/PanelPreviewView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Widgets/PanelPreviewBody.h"
#include "Views/Panel/Widgets/PanelTextView.h"
#include "Views/Panel/Widgets/PanelTrayView.h"
#include "Views/Panel/Widgets/PanelWidgetSupport.h"

#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {
// Takes whatever height the column leaves and lays its one child out inside the padding. The child is never
// given more than that, so a long text is cut off at the frame's bottom instead of pushing the meta lines and the
// tray out of view.
class BodyFrame final : public QWidget {
public:
    explicit BodyFrame(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Null empties the frame. The pointer is not owned or tracked here, so it has to be replaced
    // whenever the old body is retired, before the next resize uses it.
    void setBody(QWidget* body) {
        body_ = body;
        // Swapping the body does not resize the frame, so no resizeEvent would come to place the
        // new one.
        place();
    }
    QSize sizeHint() const override { return {340, 240}; }
    // A zero minimum lets the column shrink the frame as far as needed, whatever the body would
    // ask for.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        // With a padding of 14, a frame of 340 by 240 gives the body 312 by 212.
        if (body_)
            body_->setGeometry(rect().adjusted(PanelPreviewView::kPadding, PanelPreviewView::kPadding,
                                               -PanelPreviewView::kPadding, -PanelPreviewView::kPadding));
    }
    QWidget* body_ = nullptr;
};

class MetaBlock final : public PanelEdgedWidget {
public:
    MetaBlock(const QList<QString>& lines, QWidget* parent) : PanelEdgedWidget(Qt::TopEdge, parent) {
        // The fixed vertical policy holds the block at the height of its lines; the frame above
        // absorbs any change in the column's height.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(PanelPreviewView::kPadding, 10, PanelPreviewView::kPadding, 10);
        column->setSpacing(3);
        for (const QString& text : lines) {
            auto* line = new PanelTextView(text, BelorFont::caption(), this);
            line->setMaximumLines(1);
            line->setColor(BelorColors::textSubdued());
            column->addWidget(line);
        }
    }
};
} // namespace

PanelPreviewView::PanelPreviewView(const PanelPreviewHandlers& handlers, QWidget* parent)
    : QWidget(parent), handlers_(handlers) {
    setObjectName(QStringLiteral("panel.preview"));
    belorSetAccessibleRole(this, QAccessible::Grouping);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    frame_ = new BodyFrame(this);
    column->addWidget(frame_, 1);
    belorFollowAppearance(this, [] {});
}

QList<PanelTextView*> PanelPreviewView::metaLines() const {
    // findChildren returns children in the order they were created, which is the order of the
    // lines from top to bottom.
    return meta_ ? meta_->findChildren<PanelTextView*>() : QList<PanelTextView*>{};
}

void PanelPreviewView::setPreview(const std::optional<PanelPreview>& preview) {
    // Two empty previews do not count as the same, so clearing twice runs the replacement again,
    // with null parts.
    const bool sameContent = preview && preview_ && preview->content == preview_->content;
    const bool sameMeta = preview && preview_ && preview->meta == preview_->meta;
    preview_ = preview;
    if (!sameContent) {
        panelRetire(body_);
        body_ = preview ? new PanelPreviewBody(preview->content, handlers_, cleanedShowsOriginal_, frame_) : nullptr;
        static_cast<BodyFrame*>(frame_)->setBody(body_);
        // The frame has no layout, and a child made inside an already visible parent stays hidden
        // until it is shown. The meta block and the tray are shown by the layout they join.
        if (body_)
            body_->show();
    }
    if (!sameMeta) {
        panelRetire(meta_);
        meta_ = preview && !preview->meta.isEmpty() ? new MetaBlock(preview->meta, this) : nullptr;
        // Index 1 is just below the frame at 0 and above the tray, if there is one. As the tray is
        // always appended, the order holds whichever setter runs first.
        if (meta_)
            static_cast<QVBoxLayout*>(layout())->insertWidget(1, meta_);
    }
}

void PanelPreviewView::setTray(const std::optional<PanelTray>& tray) {
    // An equal tray keeps its view, so its thumbnails are not built again.
    if (tray == tray_)
        return;
    tray_ = tray;
    panelRetire(trayView_);
    trayView_ = tray ? new PanelTrayView(*tray, handlers_.images, this) : nullptr;
    if (trayView_)
        layout()->addWidget(trayView_);
}

void PanelPreviewView::setCleanedShowsOriginal(bool showsOriginal) {
    // Stored even when there is no body, since setPreview hands it to the next one.
    cleanedShowsOriginal_ = showsOriginal;
    if (body_)
        body_->setCleanedShowsOriginal(showsOriginal);
}

void PanelPreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The hairline belongs on the leading side, which is the right one in a right-to-left layout.
    panelHairline(p, *this, isRightToLeft() ? Qt::RightEdge : Qt::LeftEdge);
}

} // namespace vimo
