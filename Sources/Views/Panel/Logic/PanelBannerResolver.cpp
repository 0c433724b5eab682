/*
 * Picks at most one banner by testing conditions from top to bottom and returning at the first
 * that holds. The order of the tests is therefore the priority, and a lower condition shows only
 * once those above it have cleared. No state is kept, so the result is only as current as the
 * arguments passed in.
 */
#include "Views/Panel/Logic/PanelBannerResolver.h"

namespace vimo::PanelBannerResolver {

std::optional<PanelBanner> banner(const PanelStatus& status, const std::optional<PasteStackProgress>& stack,
                                  bool storeFailed) {
    using Kind = PanelBanner::Kind;
    using Tone = PanelBanner::Tone;
    // A running stack hides even the warnings below. Position 2 of count 5 reads "2 of 5", with
    // the position shown as given, not adjusted.
    if (stack)
        return PanelBanner{Kind::stack, Tone::accent, QStringLiteral("square.3.layers.3d"),
                           QString::number(stack->position) + QStringLiteral(" of ") + QString::number(stack->count) +
                               QStringLiteral(". Each \u2318V pastes the next clip."),
                           QStringLiteral("End")};
    if (!status.accessibilityTrusted)
        return PanelBanner{
            Kind::accessibility, Tone::warning, QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("Vimo can\u2019t paste for you yet. Allow Accessibility to paste with \u21A9."),
            QStringLiteral("Open Settings")};
    // Both states share one message and button; any other access state falls through to the next
    // test.
    if (status.pasteboardAccess == PasteboardAccessState::ask ||
        status.pasteboardAccess == PasteboardAccessState::denied)
        return PanelBanner{Kind::pasteboardPrivacy, Tone::warning, QStringLiteral("pause"),
                           QStringLiteral("Capture paused. macOS is asking before Vimo reads the clipboard."),
                           QStringLiteral("Allow")};
    if (status.secureInputActive) {
        QString message = QStringLiteral("Paste protection paused. Secure Input is on");
        // The name is optional and may also be empty; either way the sentence closes as "Secure
        // Input is on." without a dangling " in ".
        if (status.secureInputAppName && !status.secureInputAppName->isEmpty())
            message += QStringLiteral(" in ") + *status.secureInputAppName;
        message += QLatin1Char('.');
        return PanelBanner{Kind::secureInput, Tone::accent, QStringLiteral("shield"), message, std::nullopt};
    }
    // A write that failed for want of room and a read of the list that failed are different troubles: only the
    // first is about the disk.
    if (status.captureStatus == CaptureStatus::pausedStoreError)
        return PanelBanner{Kind::storeError, Tone::danger, QStringLiteral("exclamationmark.triangle"),
                           QStringLiteral("Disk is full. New clips will wait until there\u2019s room."), std::nullopt};
    // Tested after the full disk, so when both troubles hold, the disk message is the one shown.
    if (storeFailed)
        return PanelBanner{Kind::storeError, Tone::danger, QStringLiteral("exclamationmark.triangle"),
                           QStringLiteral("Vimo can\u2019t read its history right now."), std::nullopt};
    return std::nullopt;
}

} // namespace vimo::PanelBannerResolver
