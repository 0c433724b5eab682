/*
 * Turns a key press and a little panel state into an intent, or into nothing when the key is not
 * the panel's. The modifier flags are first folded into a small bit mask, so the cases compare
 * exact combinations and one extra modifier is enough to miss. Named keys are matched by key code;
 * the others are matched by their character, and then only with command alone. Nothing is kept
 * between calls.
 */
#include "Views/Panel/Logic/PanelKeyMap.h"

namespace vimo::PanelKeyMap {

namespace {

// The four modifiers that count, in the key map's terms; every other flag is dropped.
enum Modifier : unsigned { none = 0, shift = 1, control = 2, option = 4, command = 8 };

unsigned modifiers(Qt::KeyboardModifiers flags) {
    unsigned m = none;
    if (flags.testFlag(Qt::ShiftModifier))
        m |= shift;
    if (flags.testFlag(Qt::MetaModifier))
        m |= control;
    if (flags.testFlag(Qt::AltModifier))
        m |= option;
    if (flags.testFlag(Qt::ControlModifier))
        m |= command;
    return m;
}

// Matches the character rather than the key code, so these shortcuts follow the keyboard layout.
// Case is folded, so "C" copies just as "c" does.
std::optional<PanelIntent> commandIntent(const QString& characters) {
    const QString c = characters.toLower();
    if (c == QLatin1String("p"))
        return PanelIntent::of(PanelIntent::Kind::togglePin);
    if (c == QLatin1String("c"))
        return PanelIntent::of(PanelIntent::Kind::copy);
    if (c == QLatin1String(","))
        return PanelIntent::of(PanelIntent::Kind::openSettings);
    // The size test must come first, because a key that types nothing has no first character to
    // read. "3" gives slot 3; "0" has no slot.
    if (c.size() == 1 && c.at(0) >= u'1' && c.at(0) <= u'9')
        return PanelIntent::quickPaste(c.at(0).unicode() - u'0');
    return std::nullopt;
}

} // namespace

std::optional<PanelIntent> intent(const PanelKeyEvent& event, const PanelKeyContext& context) {
    using K = PanelIntent::Kind;
    const unsigned m = modifiers(event.modifierFlags);
    switch (event.keyCode) {
    case returnKey:
    case keypadEnter:
        switch (m) {
        case none:
            return PanelIntent::paste(PasteMode::standard);
        case shift:
            return PanelIntent::paste(PasteMode::alternateFormat);
        case option:
            return PanelIntent::paste(PasteMode::original);
        case command:
            return PanelIntent::of(K::pasteStack);
        // Combined modifiers end here: Shift with command makes 1 + 8 = 9, which matches no case.
        default:
            return std::nullopt;
        }
    case tab:
        return m == none ? std::optional(PanelIntent::of(K::toggleSelection)) : std::nullopt;
    case space:
        // While a query is being typed, the space belongs to the search text; it opens Quick Look
        // once the cursor has moved into the list.
        if (m == none && (context.queryIsEmpty || context.cursorInList))
            return PanelIntent::of(K::toggleQuickLook);
        return std::nullopt;
    case deleteKey:
        if (m == command)
            return PanelIntent::of(K::delete_);
        // With text in the query the key has to go on deleting characters, so the chip goes only
        // when the query is empty.
        if (m == none && context.queryIsEmpty && context.hasAppChip)
            return PanelIntent::of(K::removeChip);
        return std::nullopt;
    case escapeKey:
        return m == none ? std::optional(PanelIntent::of(K::escape)) : std::nullopt;
    case downArrow:
    case upArrow: {
        const bool down = event.keyCode == downArrow;
        switch (m) {
        case none:
            return PanelIntent::of(down ? K::moveDown : K::moveUp);
        case shift:
            return PanelIntent::of(down ? K::extendDown : K::extendUp);
        case command:
            return PanelIntent::of(down ? K::moveToBottom : K::moveToTop);
        default:
            return std::nullopt;
        }
    }
    default:
        return m == command ? commandIntent(event.characters) : std::nullopt;
    }
}

} // namespace vimo::PanelKeyMap
