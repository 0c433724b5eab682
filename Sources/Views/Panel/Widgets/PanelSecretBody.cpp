/*
 * Builds the preview of a sensitive item as a column: a kind row, the secret text, a button and,
 * pushed down by a stretch, a note row. The constructor shows the plain text if the given preview
 * carries it, else the masked one. A click passes the opposite of the current state to the
 * setRevealed handler, then showButton() reads the state again and relabels the button. The click
 * leaves the text view alone: its text comes from the preview, the button's title from
 * isRevealed().
 */
#include "Views/Panel/Widgets/PanelSecretBody.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Widgets/PanelPreviewBody.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {
// The panel's small bordered button: a symbol and a title on the control colour, 22 high.
class SmallButton final : public QAbstractButton {
public:
    explicit SmallButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(BelorFont::system(12));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Keys stay with the panel (Space is Quick Look's), so the button is for the pointer only.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        belorFollowAppearance(this, [] {});
    }
    void setTitle(const QString& title, const QString& symbol) {
        setText(title);
        setAccessibleName(title);
        symbol_ = symbol;
        // The size policy is fixed, so the layout has to ask sizeHint() again when the title
        // changes length.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        // The width is 10 + 12 + 4 + text + 10, rounded up: a title 40.3 wide gives 76.3, so 77.
        // paintEvent() uses the same insets, and the two must change together.
        return {int(std::ceil(10 + kSymbol + kGap + fm.horizontalAdvance(text()) + 10)), 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.setOpacity(0.7);
        const QRectF body = QRectF(rect()).adjusted(0, 0, 0, -1); // room for the shadow below
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(0.08f);
        belorFillRoundedRect(p, body.translated(0, 1), 6, shadow);
        belorFillRoundedRect(p, body, 6, BelorColors::controlBackground());
        belorStrokeRoundedRect(p, body, 6, BelorColors::border().resolved(), 0.5);
        const QColor ink = BelorColors::text().resolved();
        const QRectF symbol(10, body.center().y() - kSymbol / 2, kSymbol, kSymbol);
        BelorSymbol::paint(p, symbol_, symbol, ink);
        p.setPen(ink);
        p.drawText(body.adjusted(10 + kSymbol + kGap, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text());
    }

private:
    static constexpr qreal kSymbol = 12;
    static constexpr qreal kGap = 4;
    QString symbol_;
};

BelorSymbolView* symbol(const QString& name, int size, QWidget* parent) {
    auto* view = new BelorSymbolView(name, size, parent);
    belorFollowAppearance(view, [view] { view->setColor(BelorColors::textSubdued().resolved()); });
    return view;
}
} // namespace

// Puts the first bracketed span, brackets included, in the monospaced font. In "Pastes [X] here"
// open is 7 and close is 9, so the format starts at 7 with length 3. Later pairs keep the normal
// font.
PanelStyledText PanelSecretBody::note(const QString& text) {
    PanelStyledText styled{text, {}};
    const qsizetype open = text.indexOf(QLatin1Char('['));
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    // Without a "[" the text stays plain; the second test covers a missing "]" (-1) and one that
    // comes before the "[", as in "a] [b]".
    if (open < 0 || close < open)
        return styled;
    QTextCharFormat mono;
    mono.setFont(BelorFont::systemMono(11), QTextCharFormat::FontPropertiesAll);
    styled.formats.append({int(open), int(close - open + 1), mono});
    return styled;
}

PanelSecretBody::PanelSecretBody(const PanelSecretPreview& secret, const PanelPreviewHandlers& handlers,
                                 QWidget* parent)
    : QWidget(parent), secret_(secret), handlers_(handlers) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* lock = new BelorSymbolView(QStringLiteral("lock"), 11, this);
    belorFollowAppearance(lock, [lock] { lock->setColor(BelorColors::text().resolved()); });
    header->addWidget(lock, 0, Qt::AlignVCenter);
    auto* kind = new PanelTextView(secret.kindName, BelorFont::system(12, QFont::Medium), this);
    kind->setMaximumLines(1);
    header->addWidget(kind, 1, Qt::AlignVCenter);
    column->addLayout(header);

    // PanelTextView takes its own text as its accessible name, so the masked name has to be set
    // after construction. A later setText() or setStyledText() on this view would replace it
    // again.
    text_ = new PanelTextView(secret.revealed.value_or(secret.masked), PanelPreviewBody::code(), this);
    // Screen readers are other programs: they get the masked title, never the revealed text.
    text_->setAccessibleName(secret.masked);
    column->addWidget(text_);

    button_ = new SmallButton(this);
    showButton();
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (handlers_.setRevealed)
            handlers_.setRevealed(!isRevealed());
        // The preview may not change (no plain text to show), so the button follows the revealed state itself.
        showButton();
    });
    column->addWidget(button_, 0, Qt::AlignLeft);
    column->addStretch(1);

    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(6);
    noteRow->addWidget(symbol(QStringLiteral("shield"), 11, this), 0, Qt::AlignTop);
    auto* noteText = new PanelTextView(QString(), BelorFont::caption(), this);
    noteText->setStyledText(note(secret.note));
    noteText->setColor(BelorColors::textSubdued());
    noteRow->addWidget(noteText, 1, Qt::AlignTop);
    column->addLayout(noteRow);
}

// The handler, when there is one, decides the state; the stored preview is only a snapshot from
// construction and serves as the fallback.
bool PanelSecretBody::isRevealed() const {
    return handlers_.isRevealed ? handlers_.isRevealed() : secret_.revealed.has_value();
}

void PanelSecretBody::showButton() {
    const bool revealed = isRevealed();
    // The cast holds because the constructor assigns a SmallButton to button_; QAbstractButton
    // itself has no setTitle().
    static_cast<SmallButton*>(button_)->setTitle(revealed ? QStringLiteral("Hide") : QStringLiteral("Reveal"),
                                                 revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    // The object name changes with the state, so a lookup by name has to use the one for the
    // present state.
    button_->setObjectName(revealed ? QStringLiteral("panel.preview.hide") : QStringLiteral("panel.preview.reveal"));
}

} // namespace vimo
