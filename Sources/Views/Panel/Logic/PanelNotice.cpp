/*
 * Derives the texts and the symbol of a HUD notice from its kind and fields on each call, so
 * changing a field changes the wording with no further step.
 */
#include "Views/Panel/Logic/PanelNotice.h"

namespace vimo {

QString PanelNotice::title() const {
    switch (kind) {
    case Kind::copied:
        return QStringLiteral("Copied");
    case Kind::redacted:
        // Only a count of 1 takes the singular; 0 reads "0 secrets redacted".
        return count == 1 ? QStringLiteral("1 secret redacted")
                          : QString::number(count) + QStringLiteral(" secrets redacted");
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

QString PanelNotice::caption() const {
    switch (kind) {
    case Kind::copied:
        return accessibilityMissing ? QStringLiteral("Press \u2318V to paste. Allow Accessibility to skip this step.")
                                    : QStringLiteral("Press \u2318V to paste.");
    case Kind::redacted:
        return QStringLiteral("\u2325\u21A9 in Vimo pastes the original");
    }
    return {};
}

QString PanelNotice::symbolName() const {
    return kind == Kind::copied ? QStringLiteral("square.on.square") : QStringLiteral("checkmark.shield");
}

} // namespace vimo
