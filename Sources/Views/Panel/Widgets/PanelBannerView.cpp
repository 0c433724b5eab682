/*
 * Cuts a banner's message into runs of text and key caps, lays them out in one row between a
 * symbol and an optional button, and paints the tinted strip behind them. All content enters
 * through setBanner, which the constructor calls last because the symbol, the message row and the
 * layout must exist by then. The message row drops and rebuilds its child widgets for each
 * message. Its width sharing feeds both the height it reports and the placing of the pieces, so
 * the two agree. The tone is read only while painting, from the stored banner.
 */
#include "Views/Panel/Widgets/PanelBannerView.h"

#include "BelorDesign/Components/BelorTones.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Widgets/PanelButtonStyle.h"
#include "Views/Panel/Widgets/PanelTextBlock.h"
#include "Views/Shared/VimoColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace vimo {

namespace {
// A key name as it is written in a message, and the caps it is drawn with, one for each entry of
// keys.
struct Token {
    QString name;
    QStringList keys;
};

// Only these names become caps: "⌘V" gives two caps side by side, while a "⌘" before another
// letter stays plain text. The list is static, so the pointer into it that pieces() holds stays
// good.
const QList<Token>& tokens() {
    static const QList<Token> table{{QStringLiteral("⌘V"), {QStringLiteral("⌘"), QStringLiteral("V")}},
                                    {QStringLiteral("↩"), {QStringLiteral("↩")}}};
    return table;
}

// Spaces and tabs (white space other than line breaks) off both ends.
QString trimmedInline(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    // isSpace is also true for line breaks, so they are ruled out one by one; a break at either
    // end of a text is kept. For example, " \n x " becomes "\n x".
    const auto inlineSpace = [](QChar c) {
        return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) &&
               c != QChar(0x85) && c != u'\v' && c != u'\f';
    };
    while (start < end && inlineSpace(text.at(start)))
        ++start;
    // The test against start matters for a text of nothing but spaces: the first loop has already
    // reached the end, and the result is empty.
    while (end > start && inlineSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Pixels between two pieces of the message, and between the caps within one keys piece.
constexpr int kPieceGap = 3;
constexpr int kKeyGap = 2;
} // namespace

// Takes the leftmost key name out of the rest of the message again and again until none is left.
// "Press ⌘V or ↩" gives the text "Press", the keys ⌘ and V, the text "or" and the key ↩. Texts are
// trimmed because the row puts its own gap between pieces, and a text that trims to nothing gives
// no piece, so two key names with just a space between them follow each other directly. An empty
// message gives an empty list.
QList<PanelBannerView::Piece> PanelBannerView::pieces(const QString& message) {
    QList<Piece> result;
    QString rest = message;
    while (!rest.isEmpty()) {
        qsizetype at = -1;
        const Token* found = nullptr;
        for (const Token& t : tokens()) {
            const qsizetype i = rest.indexOf(t.name);
            if (i >= 0 && (at < 0 || i < at)) // an earlier token of the table wins a tie
                at = i, found = &t;
        }
        if (!found) {
            const QString text = trimmedInline(rest);
            if (!text.isEmpty())
                result.append(Piece::ofText(text));
            break;
        }
        const QString before = trimmedInline(rest.left(at));
        if (!before.isEmpty())
            result.append(Piece::ofText(before));
        result.append(Piece::ofKeys(found->keys));
        // Moves past the name just found. Names are never empty, so the rest gets shorter on each
        // round and the loop ends.
        rest = rest.mid(at + found->name.size());
    }
    return result;
}

// The message's pieces in one row, 3 apart. Key caps keep their size; when the row is too narrow the text pieces
// share what is left, each wrapping within its share, and the row grows in height.
class PanelBannerView::Message final : public QWidget {
public:
    explicit Message(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Without this flag a parent layout would not ask heightForWidth, and wrapped text would
        // get the height of the size hint.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setMessage(const QString& message) {
        // The two lists run in parallel and texts_ points at some of the same widgets, so both are
        // emptied together, before anything can measure the deleted ones.
        qDeleteAll(children_);
        children_.clear();
        texts_.clear();
        const QFont font = BelorFont::system(12);
        for (const Piece& piece : pieces(message)) {
            if (piece.kind == Piece::Kind::text) {
                auto* text = new PanelTextBlock(
                    {{piece.text, font}}, [] { return BelorColors::text().resolved(); }, this);
                children_.append(text);
                texts_.append(text);
            } else {
                auto* keys = new QWidget(this);
                auto* row = new QHBoxLayout(keys);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(kKeyGap);
                for (const QString& key : piece.keys)
                    row->addWidget(new BelorKeycap(key, keys));
                // Fixes the size at once, because widths() and heightAt() read the widget's real
                // width and height before any layout pass has run.
                keys->setFixedSize(row->sizeHint());
                children_.append(keys);
                texts_.append(nullptr);
            }
            // A child added to a parent that is already visible stays hidden until it is shown.
            children_.last()->show();
        }
        setAccessibleName(message);
        updateGeometry();
        // A new message can leave the row at its old size, and then no resize event comes to place
        // the new pieces.
        place(width());
    }

    // The gap before a piece: a text that opens with punctuation moves 3 closer to the key cap before it.
    int gapBefore(int i) const {
        if (i == 0)
            return 0;
        // Key pieces have no text block and take the full gap. In "⌘V, then" the text opens with a
        // comma, so its gap is 0 and the comma touches the cap.
        const PanelTextBlock* t = texts_.at(i);
        const QString text = t ? t->text() : QString();
        return !text.isEmpty() && text.at(0).isPunct() ? kPieceGap - 3 : kPieceGap;
    }

    // The width of each piece when the row is this wide. Take a text of 40, a cap of 30 and a text
    // of 300 in a row of 200: caps and gaps leave 164, so the first share is 82. The 40 fits and
    // keeps its width, which leaves 124 for the last text, and 40 + 3 + 30 + 3 + 124 fills the
    // 200.
    QList<int> widths(int width) const {
        QList<int> w;
        QList<int> flexible; // the text pieces
        int room = width;
        for (int i = 0; i < children_.size(); ++i) {
            const bool text = texts_.at(i) != nullptr;
            w.append(text ? texts_.at(i)->naturalWidth() : children_.at(i)->width());
            room -= gapBefore(i) + (text ? 0 : w.last());
            if (text)
                flexible.append(i);
        }
        // Too narrow: the texts share what the key caps leave in equal parts, and a text that needs less than
        // its part keeps its own width and leaves the rest to the others.
        room = std::max(room, 0);
        // Each text that fits is taken out and the round starts over, since the space it leaves
        // can raise the share enough for another text to fit. The break is needed because the
        // removal shifts the indexes.
        for (bool settled = false; !settled && !flexible.isEmpty();) {
            settled = true;
            const int share = room / int(flexible.size());
            for (qsizetype k = 0; k < flexible.size(); ++k) {
                if (w.at(flexible.at(k)) <= share) {
                    room -= w.at(flexible.at(k));
                    flexible.removeAt(k);
                    settled = false;
                    break;
                }
            }
        }
        if (!flexible.isEmpty()) {
            const int share = room / int(flexible.size());
            // At least 1, so that a text still has a width to wrap in when the caps use up the
            // whole row. The division rounds down, so a few pixels may stay free at the right.
            for (int i : flexible)
                w[i] = std::max(1, share);
        }
        return w;
    }

    int heightAt(int width) const {
        const QList<int> w = widths(width);
        int h = 0;
        for (int i = 0; i < children_.size(); ++i)
            h = std::max(h, texts_.at(i) ? texts_.at(i)->heightForWidth(w.at(i)) : children_.at(i)->height());
        return h;
    }

    void place(int width) {
        const QList<int> w = widths(width);
        // The row may not have grown to its new height yet; centring within the larger of the two
        // keeps the tallest piece from starting above the top edge.
        const int h = std::max(height(), heightAt(width));
        int x = 0;
        for (int i = 0; i < children_.size(); ++i) {
            x += gapBefore(i);
            QWidget* c = children_.at(i);
            const int ch = texts_.at(i) ? texts_.at(i)->heightForWidth(w.at(i)) : c->height();
            c->setGeometry(x, (h - ch) / 2, w.at(i), ch);
            x += w.at(i);
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightAt(width); }
    QSize sizeHint() const override {
        int w = 0;
        // A width so large that every text keeps its natural width, halved to stay well clear of
        // integer overflow. At the sum of those widths each text still fits, because the narrowest
        // one left is never wider than the average share.
        const QList<int> natural = widths(std::numeric_limits<int>::max() / 2);
        for (int i = 0; i < natural.size(); ++i)
            w += gapBefore(i) + natural.at(i);
        return {w, heightAt(w)};
    }
    // One line: the height at any width comes from heightForWidth.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width()); }

private:
    QList<QWidget*> children_;
    QList<PanelTextBlock*> texts_; // null for the key pieces
};

PanelBannerView::PanelBannerView(const PanelBanner& banner, std::function<void()> action, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
    setObjectName(QStringLiteral("panel.banner"));
    belorSetAccessibleRole(this, QAccessible::Grouping);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    // No automatic spacing: the gaps are added by hand. The last one stays when there is no
    // button, so the message then ends 20 from the right edge.
    row->setSpacing(0);
    symbol_ = new BelorSymbolView(banner.systemImage, 12, this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    message_ = new Message(this);
    // The stretch gives the message all the spare width, which keeps the button at the right end.
    row->addWidget(message_, 1);
    row->addSpacing(8);
    belorFollowAppearance(this, [this] { symbol_->setColor(BelorColors::text().resolved()); });
    setBanner(banner);
}

// Replaces everything the banner shows except the action, which is fixed at construction.
void PanelBannerView::setBanner(const PanelBanner& banner) {
    banner_ = banner;
    symbol_->setName(banner.systemImage);
    message_->setMessage(banner.message);
    setAccessibleName(banner.message);
    if (!banner.buttonTitle) {
        delete button_;
        button_ = nullptr;
    } else {
        // The button is made when a banner first needs one and then reused, so its click is
        // connected once and later titles only change its text.
        if (!button_) {
            button_ = new QPushButton(this);
            button_->setObjectName(QStringLiteral("panel.banner.action"));
            PanelButtonStyle::apply(button_);
            connect(button_, &QPushButton::clicked, this, [this] {
                if (action_)
                    action_();
            });
            // The constructor installs a QHBoxLayout, which the cast relies on. Adding at the end
            // puts the button after the trailing gap.
            static_cast<QHBoxLayout*>(layout())->addWidget(button_, 0, Qt::AlignVCenter);
        }
        button_->setText(*banner.buttonTitle);
        button_->setAccessibleName(*banner.buttonTitle);
        button_->updateGeometry();
    }
    updateGeometry();
    // The tone may have changed without any change in size, so a repaint is asked for explicitly.
    update();
}

// Defined here because Message is complete only in this file, and the header cannot convert its
// pointer to QWidget*.
QWidget* PanelBannerView::message() const {
    return message_;
}

void PanelBannerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor fill;
    switch (banner_.tone) {
    case PanelBanner::Tone::warning:
        fill = BelorTone::background(BelorBannerTone::warning);
        break;
    case PanelBanner::Tone::danger:
        fill = BelorTone::background(BelorBannerTone::danger);
        break;
    case PanelBanner::Tone::accent:
        fill = VimoColors::accentTint().resolved();
        break;
    }
    p.fillRect(rect(), fill);
    // The half-point hairline takes one whole device pixel where a point is one pixel, so that it shows.
    const qreal line = std::max(0.5, 1.0 / devicePixelRatioF());
    // Drawn over the fill and measured up from the bottom edge: 1 thick at a pixel ratio of 1, and
    // 0.5 at a ratio of 2 or more.
    p.fillRect(QRectF(0, height() - line, width(), line), BelorColors::separator().resolved());
}

} // namespace vimo
