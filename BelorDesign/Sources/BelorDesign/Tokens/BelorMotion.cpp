/*
 * Holds two process-wide atomic flags and runs value animations that respect the first of them.
 * Reduced motion doesn't shorten animate(); callers ask for it themselves.
 */
#include "BelorDesign/Tokens/BelorMotion.h"

#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <atomic>

namespace vimo::BelorMotion {

namespace {
std::atomic<bool> enabled{true};
std::atomic<bool> reduce{false};
} // namespace

bool animationsEnabled() {
    return enabled.load();
}
void setAnimationsEnabled(bool on) {
    enabled.store(on);
}
bool reduceMotion() {
    return reduce.load() || !enabled.load();
}
void setReduceMotion(bool on) {
    reduce.store(on);
}

void animate(QObject* owner, const QVariant& from, const QVariant& to, const BelorAnimation& curve,
             std::function<void(const QVariant&)> apply, int delayMs) {
    // Here `apply` runs before animate() returns, and `delayMs` is ignored.
    if (!animationsEnabled() || curve.durationMs <= 0) {
        apply(to);
        return;
    }
    auto* anim = new QVariantAnimation(owner);
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->setDuration(curve.durationMs);
    anim->setEasingCurve(curve.easing);
    // With `owner` as the context, the connection ends when it is destroyed, so `apply` isn't
    // called afterwards.
    QObject::connect(anim, &QVariantAnimation::valueChanged, owner, [apply](const QVariant& v) { apply(v); });
    if (delayMs <= 0) {
        anim->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    auto* group = new QSequentialAnimationGroup(owner);
    group->addPause(delayMs);
    // The group now owns the animation, so deleting the group when it stops frees both.
    group->addAnimation(anim);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace vimo::BelorMotion
