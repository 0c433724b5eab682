/*
 * Stores a tint as four dynamic properties on one object, a light and a dark colour for the fill
 * and for the text on it. Lookups climb to the nearest tinted object and choose the colour for the
 * appearance at that moment, so a result kept by a caller goes stale when the appearance changes.
 */
#include "BelorDesign/Tokens/BelorTint.h"

#include "BelorDesign/Tokens/BelorAppearance.h"

#include <QObject>
#include <QVariant>

namespace vimo {

namespace {
const char* const kTintLight = "belorTintLight";
const char* const kTintDark = "belorTintDark";
const char* const kOnTintLight = "belorOnTintLight";
const char* const kOnTintDark = "belorOnTintDark";

const QObject* tinted(const QObject* object) {
    // The light tint alone marks an object as tinted; this holds because setBelorTint() writes all
    // four properties together.
    for (const QObject* o = object; o; o = o->parent())
        if (o->property(kTintLight).isValid())
            return o;
    return nullptr;
}

QColor pick(const QObject* source, const char* light, const char* dark) {
    return source->property(BelorAppearance::shared().isDark() ? dark : light).value<QColor>();
}
} // namespace

void setBelorTint(QObject* root, const BelorColor& tint, const BelorColor& onTint) {
    if (!root)
        return;
    root->setProperty(kTintLight, tint.light);
    root->setProperty(kTintDark, tint.dark);
    root->setProperty(kOnTintLight, onTint.light);
    root->setProperty(kOnTintDark, onTint.dark);
}

QColor belorTint(const QObject* object) {
    if (const QObject* source = tinted(object))
        return pick(source, kTintLight, kTintDark);
    return BelorColors::accent();
}

QColor belorOnTint(const QObject* object) {
    if (const QObject* source = tinted(object))
        return pick(source, kOnTintLight, kOnTintDark);
    return QColor(Qt::white);
}

} // namespace vimo
