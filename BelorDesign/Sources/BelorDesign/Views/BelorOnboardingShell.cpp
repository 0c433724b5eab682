#include "BelorDesign/Views/BelorOnboardingShell.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorLegibleContrast.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Tokens/BelorTint.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimo {

namespace {
class StepDots final : public QWidget {
public:
    explicit StepDots(const BelorOnboardingState* state, QWidget* parent)
        : QWidget(parent), state_(state), from_(state->currentStep) {
        setObjectName(QStringLiteral("onboarding.dots"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const int n = state_->dotCount();
        return {n > 0 ? n * 8 + (n - 1) * 8 + 4 : 0, 12};
    }
    // The current dot grows and takes the accent colour with the snappy spring.
    void stepChanged(int from) {
        from_ = from;
        BelorMotion::animate(this, 0.0, 1.0, BelorAnimation::springSnappy(), [this](const QVariant& v) {
            progress_ = std::clamp(v.toReal(), 0.0, 1.2);
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The other dots: the tertiary surface is the window's own grey here and would not show, so a faint wash
        // of the secondary text colour marks them, composed over the window.
        const QColor window = palette().color(QPalette::Window);
        const QColor wash = BelorColors::textSecondary().resolved();
        const QColor accent = belorTint(this),
                     rest = QColor::fromRgbF(float(window.redF() * 0.65 + wash.redF() * 0.35),
                                             float(window.greenF() * 0.65 + wash.greenF() * 0.35),
                                             float(window.blueF() * 0.65 + wash.blueF() * 0.35));
        for (int i = 0; i < state_->dotCount(); ++i) {
            qreal weight = 0; // 1 for the current dot
            if (i == state_->currentStep)
                weight = from_ == i ? 1.0 : progress_;
            else if (i == from_)
                weight = 1.0 - std::min(1.0, progress_);
            const qreal d = 8 * (1.0 + 0.2 * weight);
            const qreal t = std::clamp(weight, 0.0, 1.0);
            const QColor c = QColor::fromRgbF(float(rest.redF() + (accent.redF() - rest.redF()) * t),
                                              float(rest.greenF() + (accent.greenF() - rest.greenF()) * t),
                                              float(rest.blueF() + (accent.blueF() - rest.blueF()) * t));
            p.setBrush(c);
            p.drawEllipse(QPointF(2 + i * 16 + 4, height() / 2.0), d / 2, d / 2);
        }
    }

private:
    const BelorOnboardingState* state_;
    int from_;
    qreal progress_ = 1.0;
};
} // namespace

QPushButton* belorProminentButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setFont(BelorFont::system(13, QFont::Medium));
    belorFollowAppearance(b, [b] {
        const QColor accent = belorTint(b);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %3; border: none; border-radius: 6px;"
                                        " padding: 4px 14px; } QPushButton:pressed { background: %2; }")
                             .arg(accent.name(), accent.darker(115).name(), belorOnTint(b).name()));
    });
    return b;
}

BelorOnboardingShell::BelorOnboardingShell(int totalSteps, std::function<void()> onComplete, Content content,
                                           QWidget* parent)
    : QWidget(parent), state_{totalSteps, 0}, onComplete_(std::move(onComplete)), makeContent_(std::move(content)) {
    setFixedSize(540, 500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    contentSlot_ = new QVBoxLayout;
    contentSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentSlot_, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    column->addWidget(line);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(24, 16, 24, 16);
    back_ = new QPushButton(QStringLiteral("Back"), this);
    back_->setFlat(true);
    back_->setObjectName(QStringLiteral("onboarding.back"));
    back_->setFont(BelorFont::system(13));
    dots_ = new StepDots(&state_, this);
    forward_ = belorProminentButton(QString(), this);
    forward_->setObjectName(QStringLiteral("onboarding.forward"));
    bar->addWidget(back_);
    bar->addStretch(1);
    bar->addWidget(dots_);
    bar->addStretch(1);
    bar->addWidget(forward_);
    column->addLayout(bar);

    connect(back_, &QPushButton::clicked, this, [this] {
        const int from = state_.currentStep;
        if (state_.goBack())
            showStep(from);
    });
    connect(forward_, &QPushButton::clicked, this, &BelorOnboardingShell::forward);
    showStep(-1);
    belorFollowAppearance(this, [this, line] {
        belorSetTextColor(back_, belorSecondaryForeground(back_));
        line->setStyleSheet(
            QStringLiteral("color: %1;").arg(BelorColors::separator().resolved().name(QColor::HexArgb)));
    });
}

void BelorOnboardingShell::forward() {
    const int from = state_.currentStep;
    if (state_.advance()) {
        showStep(from);
        return;
    }
    // Get Started: the callback first, then the window that holds this shell. The callback may delete us.
    QPointer<QWidget> own = window();
    if (onComplete_)
        onComplete_();
    if (own)
        own->close();
}

void BelorOnboardingShell::showStep(int from) {
    const bool animate = from >= 0 && BelorMotion::animationsEnabled() && isVisible();
    const bool forwardMove = from < state_.currentStep;
    if (content_) {
        if (animate)
            slide(content_->grab(), content_->geometry(), false, forwardMove);
        contentSlot_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    if (makeContent_)
        content_ = makeContent_(state_.currentStep);
    if (content_) {
        content_->setParent(this);
        // Hidden under its sliding picture, the step still holds its place: the bottom bar stays where it is and
        // the forward button under the pointer.
        QSizePolicy policy = content_->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        content_->setSizePolicy(policy);
        contentSlot_->addWidget(content_);
        content_->show();
        if (animate) {
            layout()->activate();
            slide(content_->grab(), content_->geometry(), true, forwardMove);
        }
    }
    // Absent, not merely disabled, on the first step.
    back_->setVisible(state_.showsBack());
    forward_->setText(state_.forwardTitle());
    dots_->updateGeometry();
    if (from >= 0)
        static_cast<StepDots*>(dots_)->stepChanged(from);
    dots_->update();
}

void BelorOnboardingShell::slide(const QPixmap& picture, const QRect& area, bool incoming, bool forwardMove) {
    // Moving forward, the new step comes in from the trailing edge and the old one leaves toward the leading edge,
    // both fading; going back mirrors it. A picture of the step slides over the real one, which is shown at the end.
    auto* overlay = new QLabel(this);
    overlay->setPixmap(picture);
    overlay->setGeometry(area);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fade = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(fade);
    overlay->show();
    overlay->raise();
    QPointer<QWidget> real = incoming ? content_ : nullptr;
    if (real)
        real->setVisible(false);
    const int width = area.width();
    const int sign = forwardMove == (layoutDirection() == Qt::LeftToRight) ? 1 : -1;
    // The gentle spring's timing without its overshoot, so that the pictures never pass their places.
    const BelorAnimation curve{BelorAnimation::springGentle().durationMs, QEasingCurve(QEasingCurve::OutCubic)};
    BelorMotion::animate(overlay, 0.0, 1.0, curve, [=](const QVariant& v) {
        const qreal t = std::clamp(v.toReal(), 0.0, 1.0);
        const int dx = incoming ? int(sign * width * (1 - t)) : int(-sign * width * t);
        overlay->move(area.topLeft() + QPoint(dx, 0));
        fade->setOpacity(incoming ? t : 1 - t);
        if (v.toReal() >= 1.0) {
            if (real)
                real->setVisible(true);
            overlay->deleteLater();
        }
    });
}

} // namespace vimo
