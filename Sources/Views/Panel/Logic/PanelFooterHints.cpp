/*
 * Maps a footer context to a fixed list of key hints in display order, with a title only for a
 * multiple selection. The labels are plain text, so a hint does not bind its key: a shortcut
 * changed elsewhere has to be changed here too.
 */
#include "Views/Panel/Logic/PanelFooterHints.h"

namespace vimo::PanelFooterHints {

namespace {
// The key names hold symbols beyond ASCII, so they are decoded as UTF-8; reading them as Latin-1
// would garble them.
PanelHint hint(std::initializer_list<const char*> keys, const QString& label) {
    PanelHint h;
    for (const char* k : keys)
        h.keys.append(QString::fromUtf8(k));
    h.label = label;
    return h;
}
} // namespace

PanelFooter footer(const PanelFooterContext& context) {
    using Kind = PanelFooterContext::Kind;
    // There is no default case: a Kind added without a case here ends at the empty footer below.
    switch (context.kind) {
    case Kind::emptyHistory:
        return {};
    case Kind::noResults:
        return {std::nullopt, {hint({"Esc"}, QStringLiteral("Clear search"))}};
    case Kind::standard:
        return {std::nullopt,
                {hint({"↩"}, QStringLiteral("Paste")), hint({"⇧", "↩"}, QStringLiteral("Plain")),
                 hint({"⌘", "P"}, QStringLiteral("Pin")), hint({"⇥"}, QStringLiteral("Select")),
                 hint({"Space"}, QStringLiteral("Preview"))}};
    case Kind::secret:
        return {std::nullopt,
                {hint({"↩"}, QStringLiteral("Paste")), hint({"⌥", "↩"}, QStringLiteral("Paste original")),
                 hint({"⌘", "P"}, QStringLiteral("Pin")), hint({"Space"}, QStringLiteral("Preview"))}};
    case Kind::cleaned:
        return {std::nullopt,
                {hint({"↩"}, QStringLiteral("Paste")), hint({"⌥", "↩"}, QStringLiteral("Paste original")),
                 hint({"⇧", "↩"}, QStringLiteral("Plain")), hint({"⌘", "P"}, QStringLiteral("Pin"))}};
    case Kind::stack:
        return {std::nullopt,
                {hint({"⌘", "V"}, QStringLiteral("Paste next")), hint({"Esc"}, QStringLiteral("End stack"))}};
    case Kind::multi:
        // A count of 3 gives the title "3 selected". The two paste labels come from the context,
        // so they must be filled in for this kind; the other cases ignore them.
        return {QString::number(context.count) + QStringLiteral(" selected"),
                {hint({"↩"}, context.defaultLabel), hint({"⌥", "↩"}, context.alternateLabel),
                 hint({"⌘", "↩"}, QStringLiteral("Stack")), hint({"Space"}, QStringLiteral("Preview")),
                 hint({"Esc"}, QStringLiteral("Clear"))}};
    }
    return {};
}

} // namespace vimo::PanelFooterHints
