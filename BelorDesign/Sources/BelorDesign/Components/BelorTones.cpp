/*
 * Maps each status or banner tone to the colour and icon name drawn for it. Status colours come
 * back as references to shared tokens, which pick light or dark only when they are converted to a
 * QColor, while banner fills are computed as finished QColors on each call.
 */
#include "BelorDesign/Components/BelorTones.h"

namespace vimo::BelorTone {

QList<BelorStatusTone> allStatusTones() {
    return {BelorStatusTone::success, BelorStatusTone::warning, BelorStatusTone::danger, BelorStatusTone::neutral};
}

QList<BelorBannerTone> allBannerTones() {
    return {BelorBannerTone::warning, BelorBannerTone::danger, BelorBannerTone::accent};
}

const BelorColor& color(BelorStatusTone tone) {
    switch (tone) {
    case BelorStatusTone::success:
        return BelorColors::successText();
    case BelorStatusTone::warning:
        return BelorColors::warningText();
    case BelorStatusTone::danger:
        return BelorColors::dangerText();
    case BelorStatusTone::neutral:
        // Neutral leaves the switch rather than returning inside it, so it shares the last return
        // with any value outside the enumeration and every path returns a token.
        break;
    }
    return BelorColors::textSubdued();
}

QString defaultSystemImage(BelorStatusTone tone) {
    switch (tone) {
    case BelorStatusTone::success:
        return QStringLiteral("checkmark.circle");
    case BelorStatusTone::warning:
        return QStringLiteral("exclamationmark.triangle");
    case BelorStatusTone::danger:
        return QStringLiteral("xmark.octagon");
    case BelorStatusTone::neutral:
        break;
    }
    return QStringLiteral("circle");
}

QColor background(BelorBannerTone tone) {
    switch (tone) {
    case BelorBannerTone::warning:
        return belorRgb8(242, 191, 51, 0.18);
    case BelorBannerTone::danger:
        return belorRgb8(235, 66, 61, 0.13);
    case BelorBannerTone::accent:
        break;
    }
    // The opacity is a factor, not a replacement: an opaque accent gives alpha 0.14, one at 0.5
    // gives 0.07.
    return belorWithOpacity(BelorColors::accent(), 0.14);
}

QString defaultSystemImage(BelorBannerTone tone) {
    return tone == BelorBannerTone::accent ? QStringLiteral("info.circle") : QStringLiteral("exclamationmark.triangle");
}

} // namespace vimo::BelorTone
