/*
 * Draws one selectable application cell and turns clicks and key presses into a single callback.
 * The mouse and key handlers all end in trigger(), which runs the caller's action and leaves
 * selected_ alone, so the tint and check mark change only when the owner calls setSelected(). The
 * size hints, cardRect(), badgeRect() and paintEvent() share the constants below, which must be
 * changed together with that in mind.
 */
#include "Views/Onboarding/Widgets/ProtectedAppCell.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Shared/VimoColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace vimo {

namespace {
constexpr int kTile = 32;
constexpr int kSpacing = 5;
constexpr int kInsetV = 8;
constexpr int kInsetH = 4;
constexpr int kBadgeOffset = 4; // how far the check mark sticks out
constexpr int kBadge = 16;      // the check mark's disc

// Used both to measure in sizeHint() and to draw in paintEvent(), so the reserved space matches
// the painted name.
QFont nameFont() {
    return BelorFont::system(10, QFont::Medium);
}
} // namespace

ProtectedAppCell::ProtectedAppCell(AppRef app, bool isSelected, std::function<void()> action, QWidget* parent)
    : QWidget(parent), app_(std::move(app)), selected_(!isSelected), action_(std::move(action)) {
    setObjectName(QStringLiteral("onboarding.protect.") + app_.bundleID);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The traits first: naming the widget may already make its accessible interface, which keeps what it saw.
    belorSetAccessibleRole(this, QAccessible::Button);
    // selected_ was initialised to the opposite of isSelected, so this call gets past the early
    // return in setSelected() and writes the accessible value and state. Starting from isSelected
    // itself would leave both unset.
    setSelected(isSelected);
    setAccessibleName(app_.name);
}

void ProtectedAppCell::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    belorSetAccessibleValue(this, selected ? QStringLiteral("Protected") : QStringLiteral("Not protected"));
    belorSetAccessibleSelected(this, selected);
    update();
}

QString ProtectedAppCell::monogram() const {
    if (app_.name.isEmpty())
        return {};
    // One user-perceived character, so an accented or combined first letter stays whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, app_.name);
    // A letter followed by a combining accent gives 2 here, so both code units are kept; the
    // fallback of 1 covers a finder that reports no boundary.
    const qsizetype end = graphemes.toNextBoundary();
    return app_.name.left(end > 0 ? end : 1);
}

QSize ProtectedAppCell::sizeHint() const {
    const QFontMetrics name(nameFont());
    // A name 20 pixels wide gives max(32, 20) + 8 + 4 = 44; a name 60 wide gives 72.
    const int width = std::max(kTile, name.horizontalAdvance(app_.name)) + 2 * kInsetH + kBadgeOffset;
    const int height = kBadgeOffset + kInsetV + kTile + kSpacing + name.height() + kInsetV;
    return {width, height};
}

QSize ProtectedAppCell::minimumSizeHint() const {
    // Narrow enough for the tile alone, 32 + 8 + 4 = 44, because paintEvent() shortens a name that
    // does not fit.
    return {kTile + 2 * kInsetH + kBadgeOffset, sizeHint().height()};
}

QRectF ProtectedAppCell::cardRect() const {
    // Leaves a strip of kBadgeOffset free at the top and right, since a widget cannot paint
    // outside its own rectangle. A cell of 100 by 80 has its card at (0, 4), 96 by 76.
    return QRectF(rect()).adjusted(0, kBadgeOffset, -kBadgeOffset, 0);
}

QRectF ProtectedAppCell::badgeRect() const {
    const QRectF card = cardRect();
    // For that same cell x is 96 + 4 - 16 = 84 and y is 0, so the disc ends exactly at the cell's
    // top right corner.
    return {card.right() + kBadgeOffset - kBadge, card.top() - kBadgeOffset, qreal(kBadge), qreal(kBadge)};
}

void ProtectedAppCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = VimoColors::accent().resolved();
    const QRectF card = cardRect();
    belorFillRoundedRect(p, card, 8,
                         selected_ ? VimoColors::accentTint().resolved() : BelorColors::surfaceSecondary().resolved());
    if (selected_)
        belorStrokeRoundedRect(p, card, 8, accent, 1);
    // The ring lies one pixel outside the card, so its radius is 9 against the card's 8 to keep
    // the corners parallel.
    if (hasFocus())
        belorStrokeRoundedRect(p, card.adjusted(-1, -1, 1, 1), 9, belorWithOpacity(accent, 0.5), 2);

    const QRectF tile(card.center().x() - kTile / 2.0, card.top() + kInsetV, kTile, kTile);
    belorFillRoundedRect(p, tile, 7, BelorColors::border().resolved());
    p.setFont(BelorFont::system(15, QFont::Bold));
    // The tile's fill is a faint wash: a letter in the surface colour would all but vanish on it.
    p.setPen(BelorColors::textSubdued().resolved());
    p.drawText(tile, Qt::AlignCenter, monogram());

    const QFont font = nameFont();
    p.setFont(font);
    p.setPen(BelorColors::text().resolved());
    // At the hinted width this box is exactly as wide as the measured name, so shortening starts
    // only below that width.
    const QRectF name(card.left() + kInsetH, tile.bottom() + kSpacing, card.width() - 2 * kInsetH,
                      QFontMetrics(font).height());
    // One line: a name wider than the cell is cut with an ellipsis rather than wrapped.
    p.drawText(name, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(app_.name, Qt::ElideRight, int(name.width())));

    if (selected_) {
        const QRectF badge = badgeRect();
        p.setPen(Qt::NoPen);
        // The opaque disc hides the card's edge and border beneath the check mark, so it has to be
        // painted after them.
        p.setBrush(BelorColors::surface().resolved());
        p.drawEllipse(badge);
        BelorSymbol::paint(p, QStringLiteral("checkmark.circle"), badge.adjusted(1, 1, -1, -1), QBrush(accent));
    }
}

void ProtectedAppCell::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        pressed_ = true;
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void ProtectedAppCell::mouseReleaseEvent(QMouseEvent* e) {
    // Cleared on any release, so a press counts for one click at most; letting go outside the cell
    // cancels it.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        e->accept();
        trigger();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void ProtectedAppCell::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        trigger();
        return;
    }
    QWidget::keyPressEvent(e);
}

// The handlers accept their event before calling this and touch no member afterwards; an empty
// action does nothing.
void ProtectedAppCell::trigger() {
    if (action_)
        action_();
}

} // namespace vimo
