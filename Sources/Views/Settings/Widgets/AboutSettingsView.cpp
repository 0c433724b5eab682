#include "Views/Settings/Widgets/AboutSettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorAboutHero.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/VimoMarkView.h"
#include "Views/Shared/VimoColors.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

AboutLinkButton::AboutLinkButton(const QString& title, const QString& symbol, QUrl url, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), url_(std::move(url)) {
    setText(title);
    setAccessibleName(title);
    setFont(BelorFont::system(10, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The url parameter was moved from in the initialiser list, so the address must be read from
    // the member.
    setToolTip(url_.toDisplayString());
    connect(this, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(url_); });
    // paintEvent() resolves its colours on every run, so a repaint is enough to take up a new
    // appearance.
    belorFollowAppearance(this, [this] { update(); });
}

// The height must match the offsets in paintEvent(), which puts the symbol from 8 to 24 and the
// title from 28 on. A change to one needs the same change in the other.
QSize AboutLinkButton::sizeHint() const {
    // 8 above, the 14-point symbol, 4 between, the title, 8 below.
    return {fontMetrics().horizontalAdvance(text()) + 24, 8 + 16 + 4 + fontMetrics().height() + 8};
}

void AboutLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill, focus outline, symbol and title all fade together
    // while the tile is pressed.
    if (isDown())
        p.setOpacity(0.7);
    const QColor accent = VimoColors::resolve(VimoColors::accent(), palette());
    belorFillRoundedRect(p, rect(), 8, belorWithOpacity(accent, 0.14));
    if (hasFocus())
        belorStrokeRoundedRect(p, QRectF(rect()).adjusted(1, 1, -1, -1), 8, belorWithOpacity(accent, 0.6), 2);
    const QRectF symbolBox(width() / 2.0 - 8, 8, 16, 16);
    BelorSymbol::paint(p, symbol_, symbolBox, QBrush(accent));
    p.setPen(accent);
    // Leaves 4 free on each side: a tile 100 wide gives the title 92. A longer title ends in an
    // ellipsis.
    const QRectF titleBox(4, symbolBox.bottom() + 4, width() - 8, fontMetrics().height());
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(titleBox.width())));
}

QString AboutSettingsView::tagline() {
    return QStringLiteral("A menu bar clipboard manager that keeps what you copy close and your secrets out of the "
                          "wrong apps.");
}

AboutSettingsView::AboutSettingsView(AboutSettingsModel& model, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("settings.about"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    belorSlimScrollBar(verticalScrollBar());
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* hero = new BelorAboutHero(QStringLiteral("Vimo"), model.versionLine(), tagline(),
                                    {VimoColors::accentBright().resolved(), VimoColors::accentDeep().resolved()},
                                    new VimoMarkView(72), content);
    hero->setObjectName(QStringLiteral("settings.about.hero"));
    column->addWidget(hero);

    auto* links = new QHBoxLayout;
    links->setContentsMargins(16, 16, 16, 16);
    links->setSpacing(12);
    struct Link {
        const char* title;
        const char* symbol;
        const std::optional<QUrl>& url;
        const char* id;
    };
    for (const Link& link :
         {Link{"Send Feedback", "envelope", AboutSettingsModel::feedbackURL(), "settings.about.feedback"},
          Link{"All Apps", "square.grid.2x2", AboutSettingsModel::allAppsURL(), "settings.about.allApps"}}) {
        if (!link.url)
            continue; // no address, no button
        auto* button =
            new AboutLinkButton(QString::fromLatin1(link.title), QString::fromLatin1(link.symbol), *link.url, content);
        button->setObjectName(QString::fromLatin1(link.id));
        // Equal stretch lets two tiles share the row evenly, while a single one takes its whole
        // width.
        links->addWidget(button, 1);
    }
    column->addLayout(links);
    // Takes up the spare height that content gets when the scroll area resizes it to the viewport,
    // which pushes the notice to the bottom of a tall window.
    column->addStretch(1);

    auto* copyright = belorPlainLabel(model.copyright(), BelorFont::system(10), content);
    copyright->setObjectName(QStringLiteral("settings.about.copyright"));
    copyright->setAlignment(Qt::AlignHCenter);
    copyright->setContentsMargins(0, 0, 0, 12);
    column->addWidget(copyright);
    belorFollowAppearance(copyright,
                          [copyright] { belorSetTextColor(copyright, BelorColors::textSubdued().resolved()); });
    // Comes after the layout is set, because a scroll area does not show a widget whose layout is
    // added later. It also takes ownership of content, which was created without a parent.
    setWidget(content);
}

} // namespace vimo
