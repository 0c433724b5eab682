/*
 * Turns one preview content into widgets, all in the constructor: std::visit picks a branch by the
 * content's type, and that branch builds a column from text views, a swatch, a thumbnail or a body
 * of its own. The content is fixed from then on, so showing another one takes a new
 * PanelPreviewBody. Only the cleaned case keeps a pointer to its child, because the
 * original/cleaned switch is the one thing that can change later.
 */
#include "Views/Panel/Widgets/PanelPreviewBody.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Widgets/PanelCleanedBody.h"
#include "Views/Panel/Widgets/PanelSecretBody.h"
#include "Views/Panel/Widgets/PanelTextView.h"
#include "Views/Panel/Widgets/PanelThumbnail.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace vimo {

namespace {
// The colour of a colour clip, full width and 96 high.
class Swatch final : public QWidget {
public:
    Swatch(const QString& hex, QWidget* parent) : QWidget(parent), color_(colorFromHexString(hex)) {
        setFixedHeight(96);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The swatch paints no text, so the hex string is what a screen reader gets.
        setAccessibleName(hex);
        belorSetAccessibleRole(this, QAccessible::Graphic);
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        belorFillRoundedRect(p, rect(), 8, color_);
        // Black at 51 of 255, a fifth opaque, so a swatch in the colour of its background still
        // has a visible edge.
        belorStrokeRoundedRect(p, rect(), 8, QColor(0, 0, 0, 51), 0.5);
    }

private:
    QColor color_;
};

// Constructing the layout with `owner` installs it as that widget's layout. A widget holds only
// one, so each branch of the constructor calls this once.
QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

PanelTextView* wrapping(const QString& text, const QFont& font, QWidget* parent) {
    return new PanelTextView(text, font, parent);
}
} // namespace

// The font is worked out on the first call and kept, so that call has to come after the
// application object exists, and a later change of screen or resolution does not alter it.
const QFont& PanelPreviewBody::code() {
    static const QFont font = [] {
        // Sizes are logical pixels; 11.5 of them is a fractional point size at the screen's logical resolution.
        QFont f = BelorFont::systemMono(12);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        // Points are pixels times 72 over the dpi: at 96 dpi, 11.5 * 72 / 96 = 8.625 pt.
        // QFont::setPixelSize takes whole numbers only, hence the way through points; this
        // replaces the size of 12 asked for above.
        f.setPointSizeF(11.5 * 72.0 / dpi);
        return f;
    }();
    return font;
}

PanelPreviewBody::PanelPreviewBody(const PanelPreview::Content& content, const PanelPreviewHandlers& handlers,
                                   bool cleanedShowsOriginal, QWidget* parent)
    : QWidget(parent), content_(content) {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // With if constexpr the branches for other types are discarded at compile time, so
            // each may use fields that only its own type has.
            if constexpr (std::is_same_v<T, PanelPreview::Text>) {
                auto* column = stack(this, 0);
                column->addWidget(wrapping(c.text, c.monospaced ? code() : BelorFont::body(), this));
                // The stretch takes the spare height, so a short text stays at the top.
                column->addStretch(1);
            } else if constexpr (std::is_same_v<T, PanelPreview::Link>) {
                auto* column = stack(this, 0);
                column->addWidget(wrapping(c.text, code(), this));
                column->addStretch(1);
            } else if constexpr (std::is_same_v<T, PanelPreview::Image>) {
                stack(this, 0)->addWidget(new PanelThumbnail(handlers.images, c.itemID, kImagePixelSize, this));
            } else if constexpr (std::is_same_v<T, PanelPreview::File>) {
                auto* column = stack(this, 6);
                auto* doc = new BelorSymbolView(QStringLiteral("doc"), 28, this);
                // The symbol takes a resolved colour, not the token that the path's text view
                // accepts below, so the colour is set from a callback that follows the appearance.
                belorFollowAppearance(doc, [doc] { doc->setColor(BelorColors::textSubdued().resolved()); });
                column->addWidget(doc, 0, Qt::AlignLeft);
                column->addWidget(wrapping(c.name, BelorFont::system(13, QFont::Medium), this));
                if (!c.path.isEmpty()) {
                    auto* path = wrapping(c.path, code(), this);
                    path->setColor(BelorColors::textSubdued());
                    column->addWidget(path);
                }
                column->addStretch(1);
            } else if constexpr (std::is_same_v<T, PanelPreview::Color>) {
                auto* column = stack(this, 10);
                column->addWidget(new Swatch(c.hex, this));
                column->addWidget(wrapping(c.hex, code(), this));
                column->addStretch(1);
            } else if constexpr (std::is_same_v<T, PanelSecretPreview>) {
                stack(this, 0)->addWidget(new PanelSecretBody(c, handlers, this));
            } else {
                // Whatever type is not named above lands here. A new alternative in
                // PanelPreview::Content needs its own branch before this one, or it is passed to
                // PanelCleanedBody.
                cleaned_ = new PanelCleanedBody(c, handlers, cleanedShowsOriginal, this);
                stack(this, 0)->addWidget(cleaned_);
            }
        },
        content);
}

void PanelPreviewBody::setCleanedShowsOriginal(bool showsOriginal) {
    // Null for every content but the cleaned one, so callers may pass the switch on without
    // checking what is shown.
    if (cleaned_)
        cleaned_->setShowsOriginal(showsOriginal);
}

} // namespace vimo
