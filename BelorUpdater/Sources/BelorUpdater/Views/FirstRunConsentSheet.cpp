#include "BelorUpdater/Views/FirstRunConsentSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vimo {

namespace {

constexpr int kMinimumWidth = 420;
constexpr int kMaximumWidth = 520;
constexpr int kMargin = 24;

QColor mix(const QColor& a, const QColor& b, qreal weightOfA) {
    return QColor::fromRgbF(a.redF() * weightOfA + b.redF() * (1 - weightOfA),
                            a.greenF() * weightOfA + b.greenF() * (1 - weightOfA),
                            a.blueF() * weightOfA + b.blueF() * (1 - weightOfA));
}

} // namespace

FirstRunConsentSheet::FirstRunConsentSheet(std::unique_ptr<FirstRunConsentViewModel> viewModel,
                                           std::function<void(bool)> onComplete, QWidget* parent)
    : QDialog(parent), viewModel_(std::move(viewModel)), onComplete_(std::move(onComplete)) {
    setObjectName(QStringLiteral("updates.consent"));
    setWindowTitle(viewModel_->title());

    // Plain text throughout: an application name with markup in it is shown as written.
    title_ = new QLabel(viewModel_->title(), this);
    title_->setObjectName(QStringLiteral("updates.consent.title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);

    body_ = new QLabel(viewModel_->body(), this);
    body_->setObjectName(QStringLiteral("updates.consent.body"));
    body_->setTextFormat(Qt::PlainText);
    body_->setWordWrap(true);

    decline_ = new QPushButton(FirstRunConsentViewModel::declineLabel(), this);
    decline_->setObjectName(QStringLiteral("updates.consent.decline"));
    // Return always means the default button, whichever button has the focus.
    decline_->setAutoDefault(false);
    accept_ = new QPushButton(FirstRunConsentViewModel::acceptLabel(), this);
    accept_->setObjectName(QStringLiteral("updates.consent.accept"));
    accept_->setAutoDefault(false);
    accept_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(decline_);
    buttons->addWidget(accept_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(16);
    layout->addWidget(title_);
    layout->addWidget(body_);
    layout->addLayout(buttons);

    connect(decline_, &QPushButton::clicked, this, &FirstRunConsentSheet::reject);
    connect(accept_, &QPushButton::clicked, this, &FirstRunConsentSheet::accept);

    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    applyStyle();
}

FirstRunConsentSheet::~FirstRunConsentSheet() = default;

void FirstRunConsentSheet::accept() {
    choose(true);
}

void FirstRunConsentSheet::reject() {
    choose(false);
}

void FirstRunConsentSheet::choose(bool allowAutomaticChecks) {
    if (answered_)
        return;
    answered_ = true;
    viewModel_->acceptOrDecline(allowAutomaticChecks);
    if (onComplete_)
        onComplete_(allowAutomaticChecks);
    done(allowAutomaticChecks ? Accepted : Rejected);
}

void FirstRunConsentSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        applyStyle();
}

void FirstRunConsentSheet::applyStyle() {
    // Setting the labels' own font and palette sends change events of their own; they must not come back here.
    if (styling_)
        return;
    styling_ = true;
    QFont titleFont = font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 17.0 / 13.0); // the second-level title over the body size
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);

    QPalette bodyPalette = palette();
    bodyPalette.setColor(QPalette::WindowText,
                         mix(palette().color(QPalette::WindowText), palette().color(QPalette::Window), 0.7));
    body_->setPalette(bodyPalette);
    fitHeightToText();
    styling_ = false;
}

void FirstRunConsentSheet::fitHeightToText() {
    // A top-level window does not follow its layout's height for width, so the sheet is sized to its text: as wide
    // as the text would like within the allowed widths, and exactly as tall as that width needs.
    layout()->activate();
    const int width = std::clamp(layout()->sizeHint().width(), kMinimumWidth, kMaximumWidth);
    setFixedSize(width, layout()->heightForWidth(width));
}

} // namespace vimo
