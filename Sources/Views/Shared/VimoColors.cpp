/*
 * Two base colours, a deep and a bright one, feed the accent tokens; the adaptive ones take their
 * light value first and their dark value second. Each token is a function-local static, built on
 * its first read, so the returned reference stays valid between calls.
 */
#include "Views/Shared/VimoColors.h"

#include "BelorDesign/Tokens/BelorAppearance.h"

namespace vimo::VimoColors {

namespace {
QColor deep(double alpha = 1.0) {
    return belorRgb(0.059, 0.463, 0.431, alpha);
}
QColor bright(double alpha = 1.0) {
    return belorRgb(0.176, 0.831, 0.749, alpha);
}
} // namespace

const BelorColor& accent() {
    static const BelorColor token = BelorColor::make(deep(), bright());
    return token;
}

const BelorColor& accentBright() {
    static const BelorColor token = BelorColor::fixed(bright());
    return token;
}

const BelorColor& accentDeep() {
    static const BelorColor token = BelorColor::fixed(deep());
    return token;
}

const BelorColor& accentTint() {
    // The dark value is slightly more opaque, 0.17 against 0.14.
    static const BelorColor token = BelorColor::make(deep(0.14), bright(0.17));
    return token;
}

const BelorColor& onAccent() {
    static const BelorColor token = BelorColor::make(belorRgb(1, 1, 1), belorRgb(0.016, 0.188, 0.169));
    return token;
}

QColor resolve(const BelorColor& token, const QPalette& surface) {
    // The palette passed in decides between light and dark, not the desktop's setting.
    return token.resolve(BelorAppearance::isDarkPalette(surface));
}

} // namespace vimo::VimoColors
