/*
 * Draws a row of text segments on a rounded background, where one stored selection value decides
 * which segment looks pressed. The segments keep no selected flag of their own: each asks a
 * predicate that compares its option with that value when it paints, so storing a new value and
 * repainting is enough to move the highlight. A click goes through the same setter that outside
 * code uses and then emits a signal, while a direct call of the setter emits nothing.
 */
#include "BelorDesign/Views/BelorSegmentedSwitch.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace vimo {

namespace {
class Segment final : public QAbstractButton {
public:
    Segment(const QString& title, std::function<bool()> selected, QWidget* parent)
        : QAbstractButton(parent), selected_(std::move(selected)) {
        setText(title);
        setAccessibleName(title);
        setFont(BelorFont::system(11, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // The extra width leaves 10 pixels on each side of the centred title, so a title 40 pixels
        // wide gives a segment of 60.
        return {fm.horizontalAdvance(text()) + 20, fm.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = selected_();
        if (on) {
            QColor shadow(0, 0, 0);
            shadow.setAlphaF(0.12f);
            belorFillRoundedRect(p, QRectF(rect()).translated(0, 1).adjusted(0.25, 0.25, -0.25, 0), 4, shadow);
            belorFillRoundedRect(p, rect(), 4, BelorColors::controlBackground());
        }
        p.setPen(on ? BelorColors::text().resolved() : BelorColors::textSubdued().resolved());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    std::function<bool()> selected_;
};
} // namespace

BelorSegmentedSwitch::BelorSegmentedSwitch(QVariantList options, QVariant selection, Title title, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)), title_(std::move(title)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (const QVariant& option : options_) {
        // The predicate holds its own copy of the option but reads selection_ through this, so it
        // sees later changes of the selection.
        auto* seg = new Segment(
            title_ ? title_(option) : option.toString(), [this, option] { return option == selection_; }, this);
        belorSetAccessibleSelected(seg, option == selection_);
        connect(seg, &QAbstractButton::clicked, this, [this, option] {
            // Stored before the signal goes out, so a slot that calls selection() already gets the
            // new option.
            setSelection(option);
            emit selectionWritten(option);
        });
        row->addWidget(seg);
        segments_ << seg;
    }
    if (options_.isEmpty())
        setMinimumSize(4, 4);
    belorFollowAppearance(this, [] {});
}

void BelorSegmentedSwitch::setSelection(const QVariant& selection) {
    selection_ = selection;
    for (int i = 0; i < segments_.size(); ++i) {
        // segments_ and options_ are filled in the same order and not changed afterwards, so one
        // index serves both.
        belorSetAccessibleSelected(segments_[i], options_[i] == selection_);
        segments_[i]->update();
    }
}

void BelorSegmentedSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorFillRoundedRect(p, rect(), 6, BelorColors::surfaceTertiary().resolved());
}

} // namespace vimo
