#pragma once

#include <QString>

namespace vimo {

enum class PanelSectionKind { pinned, recent, results, stack };

// The case's name, which is also the identity of its section across reloads.
inline QString caseName(PanelSectionKind kind) {
    switch (kind) {
    case PanelSectionKind::pinned:
        return QStringLiteral("pinned");
    case PanelSectionKind::recent:
        return QStringLiteral("recent");
    case PanelSectionKind::results:
        return QStringLiteral("results");
    case PanelSectionKind::stack:
        return QStringLiteral("stack");
    }
    return QStringLiteral("recent");
}

} // namespace vimo
