#pragma once

#include "Models/ClipItem.h"
#include "Views/Panel/Logic/PanelRow.h"
#include "Views/Panel/Logic/PanelSectionKind.h"

#include <QString>
#include <optional>

namespace vimo {

// The panel's text rules, shared by the list, the preview and the tray. Pure; safe on any thread.
namespace PanelRowStyle {

// Whether the text looks like code or a path, so that it is shown in the monospaced face.
bool isCodeLike(const QString& text);
bool isMonospaced(const ClipItem& item);
// The first line that is not blank, without the spaces and tabs around it.
std::optional<QString> firstTextLine(const std::optional<QString>& text);
QString title(const ClipItem& item);
std::optional<QString> detail(const ClipItem& item);
// What a screen reader says for a row; a sensitive row names only its secret's kind.
QString accessibilityLabel(const PanelRow& row, PanelSectionKind sectionKind, int total);

// At most `maxCharacters` characters of a line, with "…" when it was longer.
QString shortLine(const QString& line, qsizetype maxCharacters);

} // namespace PanelRowStyle
} // namespace vimo
