/*
 * Defines three settings choices and their conversion to and from stored names. One rawValue
 * overload per enum holds the spelling, and the reverse functions pass their list of cases to a
 * shared template that searches it through rawValue.
 */
#pragma once

#include <QString>
#include <optional>

namespace vimo {

// Where the panel opens.
enum class PanelPosition { cursor, center, menuBar };
// The clipboard poll interval rule.
enum class PollingMode { adaptive, fast, relaxed };
// The image-shrink threshold offered in the History pane.
enum class ImageShrinkThreshold { never, above4K, above1080p };

inline QString rawValue(PanelPosition v) {
    switch (v) {
    case PanelPosition::cursor: return QStringLiteral("cursor");
    case PanelPosition::center: return QStringLiteral("center");
    case PanelPosition::menuBar: return QStringLiteral("menuBar");
    }
    // An empty string results only from a number outside the enumerators.
    return {};
}
inline QString rawValue(PollingMode v) {
    switch (v) {
    case PollingMode::adaptive: return QStringLiteral("adaptive");
    case PollingMode::fast: return QStringLiteral("fast");
    case PollingMode::relaxed: return QStringLiteral("relaxed");
    }
    return {};
}
inline QString rawValue(ImageShrinkThreshold v) {
    switch (v) {
    case ImageShrinkThreshold::never: return QStringLiteral("never");
    case ImageShrinkThreshold::above4K: return QStringLiteral("above4K");
    case ImageShrinkThreshold::above1080p: return QStringLiteral("above1080p");
    }
    return {};
}

// Tries the cases in order and returns the first whose name equals raw exactly. The element type
// of the list selects the rawValue overload.
template <typename E> std::optional<E> enumFromRawValue(const QString& raw, std::initializer_list<E> cases) {
    for (E v : cases)
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

// The list must name each enumerator: one left out could still be written by rawValue but would
// not read back.
inline std::optional<PanelPosition> panelPositionFromRawValue(const QString& raw) {
    return enumFromRawValue(raw, {PanelPosition::cursor, PanelPosition::center, PanelPosition::menuBar});
}
inline std::optional<PollingMode> pollingModeFromRawValue(const QString& raw) {
    return enumFromRawValue(raw, {PollingMode::adaptive, PollingMode::fast, PollingMode::relaxed});
}
inline std::optional<ImageShrinkThreshold> imageShrinkThresholdFromRawValue(const QString& raw) {
    return enumFromRawValue(raw, {ImageShrinkThreshold::never, ImageShrinkThreshold::above4K,
                                  ImageShrinkThreshold::above1080p});
}

} // namespace vimo
