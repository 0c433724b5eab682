/*
 * Keeps the switch as a dynamic property and finds it by walking up the parents, with the
 * secondary text colour chosen from the result.
 */
#include "BelorDesign/Tokens/BelorLegibleContrast.h"

#include "BelorDesign/Tokens/BelorColor.h"

#include <QObject>
#include <QVariant>

namespace vimo {

namespace {
const char* const kProperty = "belorLegibleContrast";
}

void setBelorLegibleContrast(QObject* root, bool enabled) {
    if (root)
        root->setProperty(kProperty, enabled);
}

bool belorLegibleContrast(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        // A stored false also ends the walk, so a subtree can opt out below a root that turned the
        // switch on.
        const QVariant v = o->property(kProperty);
        if (v.isValid())
            return v.toBool();
    }
    return false;
}

QColor belorSecondaryForeground(const QObject* object) {
    return belorLegibleContrast(object) ? BelorColors::textSubdued().resolved() : BelorColors::hierarchicalSecondary();
}

} // namespace vimo
