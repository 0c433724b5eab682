/*
 * Judges a combination in three steps and returns the first problem found: no suitable modifier,
 * reserved by the system, or taken according to the caller's usedBy. It also builds the message
 * shown for each kind of problem. Nothing is stored between calls.
 */
#include "BelorDesign/Components/BelorShortcutValidator.h"

#include "BelorDesign/Components/BelorKeyLabels.h"

#include <array>

namespace vimo {

QString BelorShortcutProblem::message() const {
    switch (kind) {
    case Kind::reserved:
        return payload;
    case Kind::taken:
        return QStringLiteral("Already used by ") + payload + QStringLiteral(". Try another.");
    case Kind::needsModifier:
        return QStringLiteral("Add \u2318, \u2325 or \u2303");
    }
    return {};
}

namespace BelorShortcutValidator {

namespace {
struct Reserved {
    qint64 modifiers;
    const char16_t* key;
    const char* text;
};

// The modifiers are raw bits: 8 is command, 9 adds control, 10 adds option and 12 adds shift. The
// key is a label, not a key code, so a row follows the letter to wherever the layout puts it.
constexpr std::array<Reserved, 18> kReserved{{
    {8, u"Q", "quits apps"},
    {8, u"W", "closes windows"},
    {8, u"H", "hides apps"},
    {8, u"M", "minimises windows"},
    {8, u",", "opens settings"},
    {8, u"`", "switches windows"},
    {8, u"\u21E5", "switches apps"},
    {8, u"Space", "opens Spotlight"},
    {8, u"C", "copies"},
    {8, u"V", "pastes"},
    {8, u"X", "cuts"},
    {8, u"Z", "undoes"},
    {8, u"A", "selects all"},
    {10, u"\u238B", "opens Force Quit"},
    {9, u"Q", "locks the screen"},
    {12, u"3", "takes a screenshot"},
    {12, u"4", "takes a screenshot"},
    {12, u"5", "opens Screenshot"},
}};

// The bits 1, 2 and 8 without shift's 4, so shift alone does not count: shift with A is refused,
// while shift with F5 passes as a function key.
constexpr qint64 kCommandOptionControl = 0xb;
} // namespace

std::optional<BelorShortcutProblem> problem(const BelorShortcut& shortcut, const KeyLabel& keyLabel,
                                            const UsedBy& usedBy) {
    if ((shortcut.modifiers.rawValue() & kCommandOptionControl) == 0 &&
        !BelorKeyLabels::isFunctionKey(shortcut.keyCode))
        return BelorShortcutProblem::needsModifier();

    const QString label = keyLabel ? keyLabel(shortcut.keyCode) : BelorKeyLabels::label(shortcut.keyCode);
    for (const Reserved& row : kReserved) {
        if (row.modifiers == shortcut.modifiers.rawValue() && QString::fromUtf16(row.key) == label) {
            return BelorShortcutProblem::reserved(shortcut.modifiers.keycaps().join(QString()) + label +
                                                  QLatin1Char(' ') + QString::fromLatin1(row.text) +
                                                  QStringLiteral(". Try another."));
        }
    }
    if (usedBy) {
        if (auto owner = usedBy(shortcut))
            return BelorShortcutProblem::taken(*owner);
    }
    return std::nullopt;
}

} // namespace BelorShortcutValidator

} // namespace vimo
