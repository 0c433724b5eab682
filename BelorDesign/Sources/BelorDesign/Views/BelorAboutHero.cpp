/*
 * Builds two About layouts and a bare animated background, all from plain Qt widgets and painted
 * gradients. The moving widgets share one scheme: an animation made when the widget is shown
 * changes a phase number, each change asks for a repaint, and painting turns the phase into the
 * end points of a linear gradient. Shared helpers make the labels, the link and the gradient. The
 * hero fixes its text to white for its coloured backdrop, while the plain view takes its colours
 * from the current appearance.
 */
#include "BelorDesign/Views/BelorAboutHero.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vimo {

namespace {
// The start and end points are fractions of the rectangle, so (0, 0) is its top left and (1, 1)
// its bottom right. Colours are spread evenly: three land at 0, 0.5 and 1. A single colour is set
// at both ends, which also avoids dividing by zero.
QLinearGradient gradient(const QList<QColor>& colors, const QRectF& r, QPointF start, QPointF end) {
    QLinearGradient g(r.left() + start.x() * r.width(), r.top() + start.y() * r.height(),
                      r.left() + end.x() * r.width(), r.top() + end.y() * r.height());
    for (int i = 0; i < colors.size(); ++i)
        g.setColorAt(colors.size() == 1 ? 0.0 : qreal(i) / (colors.size() - 1), colors[i]);
    if (colors.size() == 1)
        g.setColorAt(1.0, colors[0]);
    return g;
}

QLabel* whiteLabel(const QString& text, const QFont& font, double opacity, QWidget* parent) {
    auto* l = belorPlainLabel(text, font, parent);
    l->setAlignment(Qt::AlignHCenter);
    belorSetTextColor(l, belorWithOpacity(Qt::white, opacity));
    return l;
}

// The label is only what is shown; a click opens the maker's fixed address in the desktop's
// browser. The text colour is left to the caller, since the two About layouts need different ones.
QPushButton* link(const QString& label, const QFont& font, QWidget* parent) {
    auto* b = new QPushButton(label, parent);
    b->setFlat(true);
    b->setFont(font);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    QObject::connect(b, &QPushButton::clicked, b,
                     [] { QDesktopServices::openUrl(QUrl(QLatin1String(kBelorMakerURL))); });
    return b;
}

// A wrapping label centred in a column gets only its one-word width unless it is given one.
int wrapWidth(const QLabel* label, int maximum) {
    // The unwrapped text width plus 4 pixels of slack, capped at the maximum: with a maximum of
    // 300, a 180 pixel text gets 184 and stays on one line, while a 500 pixel text gets 300 and
    // wraps.
    return std::min(maximum, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 4);
}

QFrame* dividerLine(const QColor& color, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(200, 1);
    // HexArgb keeps the alpha in the style sheet; white at 20% is written as #33ffffff, where the
    // default name() would drop the transparency.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(color.name(QColor::HexArgb)));
    return line;
}
} // namespace

BelorAboutHero::BelorAboutHero(const QString& appName, const QString& versionLine, const QString& tagline,
                               QList<QColor> gradientColors, QWidget* icon, QWidget* parent)
    : QWidget(parent), colors_(std::move(gradientColors)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(16);
    if (icon) {
        // Reparenting hands the icon to this widget, which deletes it with its other children; the
        // caller must not delete it later by a stale pointer. A null icon just leaves out the row.
        icon->setParent(this);
        icon->setFixedSize(72, 72);
        column->addWidget(icon, 0, Qt::AlignHCenter);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(whiteLabel(appName, BelorFont::display(), 1.0, this));
    auto* version = whiteLabel(versionLine, BelorFont::caption(), 0.85, this);
    version->setObjectName(QStringLiteral("about-version"));
    names->addWidget(version);
    column->addLayout(names);
    auto* tag = whiteLabel(tagline, BelorFont::caption(), 0.9, this);
    tag->setWordWrap(true);
    // Measured after the font is set, because the width comes from the label's own font.
    tag->setFixedWidth(wrapWidth(tag, 300));
    column->addWidget(tag, 0, Qt::AlignHCenter);
    column->addWidget(dividerLine(belorWithOpacity(Qt::white, 0.2), this), 0, Qt::AlignHCenter);
    auto* credit = new QVBoxLayout;
    credit->setSpacing(4);
    credit->addWidget(whiteLabel(tr("Crafted by"), BelorFont::caption(), 0.85, this));
    QFont maker = BelorFont::displayLarge();
    maker.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    credit->addWidget(whiteLabel(QStringLiteral("Belorsoft"), maker, 1.0, this));
    QFont italic = BelorFont::callout();
    italic.setItalic(true);
    credit->addWidget(whiteLabel(tr("Quiet tools for your Mac."), italic, 0.85, this));
    auto* site = link(QLatin1String(kBelorMakerDomain), BelorFont::caption(), this);
    belorSetTextColor(site, Qt::white);
    credit->addWidget(site, 0, Qt::AlignHCenter);
    column->addLayout(credit);
}

// Also the animation's way in. The value is not clamped; the drift itself stays within 0 to 1.
void BelorAboutHero::setPhase(qreal phase) {
    phase_ = phase;
    update();
}

void BelorAboutHero::paintEvent(QPaintEvent*) {
    if (colors_.isEmpty())
        return;
    QPainter p(this);
    // As the phase goes from 0 to 1, the axis start slides right by 30% of the width and its end
    // slides left by 20%. On a 400 pixel wide widget it runs from x 0 to 400 at phase 0, and from
    // x 120 to 320 at phase 1.
    p.fillRect(rect(), gradient(colors_, rect(), {0.3 * phase_, 0}, {1 - 0.2 * phase_, 1}));
}

void BelorAboutHero::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The drift_ test keeps repeated show events from starting a second animation. Reduce motion
    // is read here, so a change to it takes effect the next time the widget is hidden and shown.
    if (BelorMotion::reduceMotion() || drift_)
        return;
    // 6 s each way, for ever.
    drift_ = new QVariantAnimation(this);
    drift_->setStartValue(0.0);
    drift_->setKeyValueAt(0.5, 1.0);
    drift_->setEndValue(0.0);
    drift_->setDuration(12000);
    // The easing covers the whole 12 s loop, not each half: after 3 s the eased progress is about
    // 0.15, so the phase is about 0.29. The motion is slowest where one loop meets the next, which
    // hides the seam.
    drift_->setEasingCurve(QEasingCurve::InOutSine);
    drift_->setLoopCount(-1);
    connect(drift_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toReal()); });
    drift_->start();
}

void BelorAboutHero::hideEvent(QHideEvent* e) {
    if (drift_) {
        drift_->stop();
        drift_->deleteLater();
        // Clearing the pointer is what lets the next showEvent() start a new drift, from phase 0.
        // The old object is stopped first, so it sends no more phases while waiting to be deleted.
        drift_ = nullptr;
    }
    QWidget::hideEvent(e);
}

// With nothing set this gives "Version 1.0.0 (1)". The build number is read from the application
// object's dynamic property "buildNumber", and the qApp test covers a call made before that object
// exists.
QString BelorAboutView::versionLine() {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("1.0.0");
    QString build = qApp ? qApp->property("buildNumber").toString() : QString();
    if (build.isEmpty())
        build = QStringLiteral("1");
    return QObject::tr("Version ") + version + QStringLiteral(" (") + build + QStringLiteral(")");
}

BelorAboutView::BelorAboutView(const QString& appName, const QString& appDescription, QIcon appIcon, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->addStretch(1);
    // Falls back to the application's window icon; when that is null too, no image row is added
    // and the text stays centred between the two stretches.
    const QIcon icon = appIcon.isNull() ? QApplication::windowIcon() : appIcon;
    if (!icon.isNull()) {
        auto* image = new QLabel(this);
        image->setPixmap(icon.pixmap(96, 96));
        column->addWidget(image, 0, Qt::AlignHCenter);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = belorPlainLabel(appName, BelorFont::display(), this);
    auto* version = belorPlainLabel(versionLine(), BelorFont::caption(), this);
    version->setObjectName(QStringLiteral("about-view-version"));
    names->addWidget(name, 0, Qt::AlignHCenter);
    names->addWidget(version, 0, Qt::AlignHCenter);
    column->addLayout(names);
    auto* description = belorPlainLabel(appDescription, BelorFont::caption(), this);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignHCenter);
    description->setFixedWidth(wrapWidth(description, 300));
    column->addWidget(description, 0, Qt::AlignHCenter);
    auto* line = new QFrame(this);
    line->setFixedSize(200, 1);
    column->addWidget(line, 0, Qt::AlignHCenter);
    auto* credit = new QVBoxLayout;
    credit->setSpacing(8);
    auto* crafted = belorPlainLabel(tr("Crafted by"), BelorFont::caption(), this);
    auto* maker = belorPlainLabel(QStringLiteral("Belorsoft"), BelorFont::title(), this);
    auto* site = link(QLatin1String(kBelorMakerDomain), BelorFont::caption(), this);
    credit->addWidget(crafted, 0, Qt::AlignHCenter);
    credit->addWidget(maker, 0, Qt::AlignHCenter);
    credit->addWidget(site, 0, Qt::AlignHCenter);
    column->addLayout(credit);
    column->addStretch(1);
    // Colours are set only here, not while building, so that one place serves both the light and
    // dark looks. The lambda copies the child pointers, which stay valid as long as this view owns
    // those widgets.
    belorFollowAppearance(this, [=] {
        const QColor secondary = BelorColors::textSecondary().resolved();
        belorSetTextColor(name, BelorColors::text().resolved());
        belorSetTextColor(maker, BelorColors::text().resolved());
        for (QLabel* l : {version, description, crafted})
            belorSetTextColor(l, secondary);
        belorSetTextColor(site, BelorColors::accent());
        line->setStyleSheet(
            QStringLiteral("background: %1;").arg(BelorColors::separator().resolved().name(QColor::HexArgb)));
    });
}

BelorAnimatedGradient::BelorAnimatedGradient(QList<QColor> colors, double durationSeconds, QWidget* parent)
    : QWidget(parent), colors_(std::move(colors)), duration_(durationSeconds) {}

void BelorAnimatedGradient::paintEvent(QPaintEvent*) {
    if (colors_.isEmpty())
        return;
    QPainter p(this);
    // At phase 0 the axis runs from top left to bottom right, at 0.5 it is vertical in the middle,
    // and at 1 it runs from top right to bottom left.
    p.fillRect(rect(), gradient(colors_, rect(), {phase_, 0}, {1 - phase_, 1}));
}

void BelorAnimatedGradient::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Written as !(duration_ > 0) so that NaN is turned away along with zero and negative
    // durations. Without an animation the phase stays 0 and a still diagonal gradient is painted.
    if (sweep_ || !BelorMotion::animationsEnabled() || !(duration_ > 0))
        return;
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setKeyValueAt(0.5, 1.0);
    sweep_->setEndValue(0.0);
    // The duration is for one swing, and a loop has two, hence 2000 ms per second: 3 s gives a
    // 6000 ms loop. The cap of 3600 s keeps the product at 7,200,000 or less, well inside an int.
    sweep_->setDuration(int(std::min(duration_, 3600.0) * 2000));
    sweep_->setEasingCurve(QEasingCurve::InOutSine);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toReal();
        update();
    });
    sweep_->start();
}

} // namespace vimo
