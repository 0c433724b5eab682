/*
 * Covers the parent widget with a backdrop and centres a fixed-size card on it, with a title bar,
 * the item's content and a footer. setItem feeds it and rebuilds the content only when that
 * differs; images get a thumbnail, everything else a PanelPreviewBody in a scroll area. The close
 * light, a backdrop click, Space and Escape all end in requestClose, which only calls the owner's
 * handler: the view never hides itself. While shown it filters the whole application's events,
 * because it takes no focus and would not receive keys otherwise.
 */
#include "Views/Panel/Widgets/PanelQuickLookView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorMetrics.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Widgets/PanelPreviewBody.h"
#include "Views/Panel/Widgets/PanelTextView.h"
#include "Views/Panel/Widgets/PanelThumbnail.h"
#include "Views/Panel/Widgets/PanelWidgetSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

namespace vimo {

namespace {
constexpr int kTitleBarHeight = 28;
constexpr int kFooterHeight = 36;
constexpr int kLightSide = 12;
constexpr int kLightSpacing = 8;
constexpr int kLightInset = 10;
// The three lights end at 10 + 3 * 12 + 2 * 8 = 62, so 80 leaves 18 free before the title. The
// same inset on both sides keeps the title centred in the window.
constexpr int kTitleInset = 80;
constexpr int kContentPadding = 20;

// The window: surface, rounded corners, hairline border. Clicks inside it stay inside it.
class Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {
        setFixedSize(PanelQuickLookView::kWindowWidth, PanelQuickLookView::kWindowHeight);
        // Nothing to set in the callback: paintEvent resolves its colours anew each time.
        belorFollowAppearance(this, [] {});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        belorFillRoundedRect(p, rect(), 10, BelorColors::surface().resolved());
        belorStrokeRoundedRect(p, rect(), 10, BelorColors::border().resolved(), 0.5);
    }
    // QWidget's own handlers ignore mouse events, which would pass them up to PanelQuickLookView,
    // the card's parent, and its backdrop handling.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// The title bar: the title centred, the three window lights at the leading end, a hairline below. Only the first
// light is a button.
class TitleBar final : public QWidget {
public:
    TitleBar(PanelTextView* title, QWidget* parent) : QWidget(parent), title_(title) {
        setFixedHeight(kTitleBarHeight);
        // The title is created without a parent; from here the title bar owns it. There is no
        // layout, so resizeEvent places it.
        title->setParent(this);
        belorFollowAppearance(this, [] {});
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The width is held at zero or more, as a bar narrower than 160 would otherwise give a
        // negative one.
        const int h = title_->heightForWidth(std::max(0, width() - 2 * kTitleInset));
        title_->setGeometry(kTitleInset, (kTitleBarHeight - h) / 2, std::max(0, width() - 2 * kTitleInset), h);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(BelorColors::border().resolved());
        const int top = (kTitleBarHeight - kLightSide) / 2;
        // Starts at 1 because place 0 belongs to CloseLight, a child widget. The two circles begin
        // at x = 10 + 20 = 30 and 10 + 40 = 50, with top = (28 - 12) / 2 = 8.
        for (int i = 1; i <= 2; ++i)
            p.drawEllipse(QRectF(kLightInset + i * (kLightSide + kLightSpacing), top, kLightSide, kLightSide));
        panelHairline(p, *this, Qt::BottomEdge);
    }

private:
    PanelTextView* title_;
};

class CloseLight final : public QAbstractButton {
public:
    explicit CloseLight(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(kLightSide, kLightSide);
        setAccessibleName(QStringLiteral("Close Quick Look"));
        // Without focus on click, the keyboard stays with the widget that had it.
        setFocusPolicy(Qt::NoFocus);
        move(kLightInset, (kTitleBarHeight - kLightSide) / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x5F, 0x57));
        p.drawEllipse(QRectF(rect()));
    }
};

class Footer final : public PanelEdgedWidget {
public:
    Footer(PanelTextView* summary, QWidget* parent) : PanelEdgedWidget(Qt::TopEdge, parent) {
        setFixedHeight(kFooterHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(12);
        row->addWidget(new BelorKeyHint({QStringLiteral("Space")}, QStringLiteral("Close"), this), 0, Qt::AlignVCenter);
        row->addWidget(new BelorKeyHint({QStringLiteral("\u21A9")}, QStringLiteral("Paste"), this), 0,
                       Qt::AlignVCenter);
        // The stretch pushes the summary to the trailing end, away from the key hints.
        row->addStretch(1);
        summary->setParent(this);
        row->addWidget(summary, 0, Qt::AlignVCenter);
    }
};
} // namespace

// One line for the footer, or nothing without meta lines. An image with two or more lines joins
// the first with the last part of the second: "A" and "B · C" give "A · C". A second line without
// the separator is used whole, since split then returns it as its only part.
std::optional<QString> PanelQuickLookView::summary(const PanelPreview& preview) {
    if (preview.meta.isEmpty())
        return std::nullopt;
    if (!std::holds_alternative<PanelPreview::Image>(preview.content) || preview.meta.size() < 2)
        return preview.meta.first();
    return preview.meta[0] + QStringLiteral(" · ") + preview.meta[1].split(QStringLiteral(" · ")).last();
}

PanelQuickLookView::PanelQuickLookView(const PanelPreviewHandlers& handlers, QWidget* parent)
    : QWidget(parent), handlers_(handlers) {
    setObjectName(QStringLiteral("panel.quicklook"));
    setAccessibleName(QStringLiteral("Quick Look"));
    belorSetAccessibleRole(this, QAccessible::Grouping);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        setGeometry(parent->rect());
        // The view is not in the parent's layout, so eventFilter watches the parent's resizes to
        // keep covering it.
        parent->installEventFilter(this);
    }

    card_ = new Card(this);
    belorShadow(card_, BelorShadow::medium());
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = new PanelTextView(QString(), BelorFont::system(13, QFont::DemiBold));
    title_->setMaximumLines(1);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setColor(BelorColors::textSubdued());
    auto* titleBar = new TitleBar(title_, card_);
    close_ = new CloseLight(titleBar);
    connect(close_, &QAbstractButton::clicked, this, &PanelQuickLookView::requestClose);
    column->addWidget(titleBar);

    content_ = new QWidget(card_);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(kContentPadding, kContentPadding, kContentPadding, kContentPadding);
    contentLayout->setSpacing(0);
    column->addWidget(content_, 1);

    summary_ = new PanelTextView(QString(), BelorFont::caption());
    summary_->setMaximumLines(1);
    summary_->setColor(BelorColors::textSubdued());
    column->addWidget(new Footer(summary_, card_));

    // Stays hidden until setItem brings both a title and a preview.
    card_->hide();
    belorFollowAppearance(this, [] {});
}

void PanelQuickLookView::setShowsScrim(bool showsScrim) {
    // Affects painting only: without the scrim the view still covers its parent and a click beside
    // the card still closes it.
    showsScrim_ = showsScrim;
    update();
}

void PanelQuickLookView::setItem(const std::optional<QString>& title, const std::optional<PanelPreview>& preview) {
    // Compared before preview_ is overwritten below; rebuildContent then reads the new preview_.
    const bool sameContent = preview && preview_ && preview->content == preview_->content;
    itemTitle_ = title;
    preview_ = preview;
    card_->setVisible(title && preview);
    title_->setText(title.value_or(QString()));
    const std::optional<QString> line = preview ? summary(*preview) : std::nullopt;
    summary_->setText(line.value_or(QString()));
    summary_->setVisible(line.has_value());
    // Equal content keeps its widgets, and with them the scroll position, while the title and
    // summary above are still refreshed.
    if (!sameContent)
        rebuildContent();
}

void PanelQuickLookView::rebuildContent() {
    panelRetire(scroll_);
    panelRetire(thumbnail_);
    scroll_ = nullptr;
    // The body is a child of the scroll area and goes with it, so it is not retired separately,
    // but its pointer must be cleared or setCleanedShowsOriginal would use a dead body.
    body_ = nullptr;
    thumbnail_ = nullptr;
    if (!preview_)
        return;
    // An image goes straight into the content area without scrolling, at this view's own
    // kImagePixelSize. body_ stays null in this case.
    if (const auto* image = std::get_if<PanelPreview::Image>(&preview_->content)) {
        thumbnail_ = new PanelThumbnail(handlers_.images, image->itemID, kImagePixelSize, content_);
        content_->layout()->addWidget(thumbnail_);
        return;
    }
    scroll_ = new QScrollArea(content_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The body follows the viewport's width, so text wraps to it and only vertical scrolling is
    // needed.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    belorSlimScrollBar(scroll_->verticalScrollBar());
    body_ = new PanelPreviewBody(preview_->content, handlers_, cleanedShowsOriginal_);
    // setWidget takes ownership of the body, which was created without a parent.
    scroll_->setWidget(body_);
    body_->setAutoFillBackground(false);   // the scroll area turns it on; the window's surface shows through
    body_->setContentsMargins(0, 0, 6, 0); // air between the text and the scroll indicator
    content_->layout()->addWidget(scroll_);
}

void PanelQuickLookView::setCleanedShowsOriginal(bool showsOriginal) {
    // Kept for the next body too, since rebuildContent passes it to the constructor.
    cleanedShowsOriginal_ = showsOriginal;
    if (body_)
        body_->setCleanedShowsOriginal(showsOriginal);
}

void PanelQuickLookView::requestClose() {
    if (handlers_.closeQuickLook)
        handlers_.closeQuickLook();
}

// A key press is seen first at the QWindow and then at the focus widget, so both kinds of receiver
// count. Widgets in other top-level windows do not, and their Space and Escape pass through. The
// window handle is null until the native window exists.
bool PanelQuickLookView::isOurs(QObject* receiver) const {
    if (const QWindow* handle = window()->windowHandle(); handle && receiver == handle)
        return true;
    const auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && widget->window() == window();
}

bool PanelQuickLookView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The visibility test matters because the filter on the parent stays installed while this view
    // is hidden.
    if (event->type() == QEvent::KeyPress && isVisible() && isOurs(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag only tells where a key sits, so it is dropped; Shift+Space and other
        // real combinations still go on to their receiver.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape) && mods == Qt::NoModifier) {
            requestClose();
            // Returning true swallows the key, so a focused search field does not also get the
            // space.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PanelQuickLookView::resizeEvent(QResizeEvent*) {
    // If the view is smaller than the card the offsets turn negative and the card is cut equally
    // on both sides.
    card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

void PanelQuickLookView::paintEvent(QPaintEvent*) {
    if (!showsScrim_)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 56)); // 22%
}

void PanelQuickLookView::mousePressEvent(QMouseEvent* event) {
    // Presses inside the window never get here: it keeps them.
    pressedOnBackdrop_ = event->button() == Qt::LeftButton;
    // Accepting any button keeps the press from passing to the parent underneath.
    event->accept();
}

void PanelQuickLookView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A click needs both ends on the backdrop. Qt sends the release to the widget that got the
    // press, so one dragged onto the card or out of the view still arrives here and must be ruled
    // out by position.
    const bool click = pressedOnBackdrop_ && event->button() == Qt::LeftButton && rect().contains(event->pos()) &&
                       !card_->geometry().contains(event->pos());
    // Cleared before the handler runs, so no press is left pending when the owner hides the view.
    pressedOnBackdrop_ = false;
    if (click)
        requestClose();
}

void PanelQuickLookView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Siblings created later would otherwise lie on top of the view.
    raise();
    // Keys go to the focus widget (the search field) or through the window first; only the application sees both.
    qApp->installEventFilter(this);
}

void PanelQuickLookView::hideEvent(QHideEvent* event) {
    // Pairs with showEvent, so a hidden view does not see every event of the application.
    // Installing twice would do no harm, as Qt keeps a filter only once per object.
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

} // namespace vimo
