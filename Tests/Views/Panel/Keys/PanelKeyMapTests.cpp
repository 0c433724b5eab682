/*
 * Pins down how a key press becomes a command for the panel, in two stages.
 * PanelKeyEvent::fromKeysym() and fromKeyEvent() reduce what X or Qt reports to a virtual key
 * code, the modifiers and the characters the key types without them. PanelKeyMap::intent() then
 * reads that record together with the state of the search and the list, and gives an intent, or
 * nullopt when the key is not a panel command. The first three tests feed it records made by hand,
 * the fourth checks the conversion, and the last runs Qt events through both.
 */
#include "Views/Panel/Logic/PanelKeyMap.h"
#include "Views/Panel/QStringPrinter.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace vimo;

namespace vimo {
// Mode and slot are printed for every kind, also for those that make no use of them.
inline void PrintTo(const PanelIntent& i, std::ostream* os) {
    *os << "intent " << int(i.kind) << " mode " << int(i.mode) << " slot " << i.slot;
}
} // namespace vimo

namespace {

using K = PanelIntent::Kind;
// The names follow the Mac keyboard, so in the tables below "command C" presses Ctrl+C and
// "control C" presses Super+C.
constexpr auto none = Qt::NoModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto command = Qt::ControlModifier; // Ctrl on Linux
constexpr auto option = Qt::AltModifier;
constexpr auto control = Qt::MetaModifier; // Super

// `characters` may be left out for keys that are told apart by their code alone, such as Return or
// the arrows.
PanelKeyEvent key(quint16 code, Qt::KeyboardModifiers modifiers, const QString& characters = {}) {
    return PanelKeyEvent{code, modifiers, characters};
}

// Wraps the intent in an optional, so that it fits the same table column as nullopt.
std::optional<PanelIntent> intent(K kind) {
    return PanelIntent::of(kind);
}

// Modifiers must match exactly: Shift+Return pastes the alternate format, but Shift+Ctrl+Return is
// no command at all. The keypad flag is the exception and is ignored, because keypad Enter and the
// arrow keys carry it without the user holding anything.
TEST(PanelKeyMap, TheSpecialKeysByCodeAndExactModifiers) {
    // The three flags say, in order, that the search field is empty, that the user has moved into
    // the list, and that there is a filter chip to remove. All false means text is being typed.
    const PanelKeyContext typing{false, false, false};
    struct Case {
        const char* name;
        PanelKeyEvent event;
        std::optional<PanelIntent> expected;
    } cases[] = {
        {"Return", key(36, none), PanelIntent::paste(PasteMode::standard)},
        {"keypad Enter", key(76, Qt::KeypadModifier), PanelIntent::paste(PasteMode::standard)},
        {"shift Return", key(36, shift), PanelIntent::paste(PasteMode::alternateFormat)},
        {"option Return", key(36, option), PanelIntent::paste(PasteMode::original)},
        {"command Return", key(36, command), intent(K::pasteStack)},
        {"command keypad Enter", key(76, command | Qt::KeypadModifier), intent(K::pasteStack)},
        {"shift command Return", key(36, shift | command), std::nullopt},
        {"control Return", key(36, control), std::nullopt},
        {"option shift Return", key(36, option | shift), std::nullopt},
        {"Tab", key(48, none), intent(K::toggleSelection)},
        {"shift Tab", key(48, shift), std::nullopt},
        {"command Delete", key(51, command), intent(K::delete_)},
        {"Delete while typing", key(51, none), std::nullopt},
        {"option Delete", key(51, option), std::nullopt},
        {"Escape", key(53, none), intent(K::escape)},
        {"command Escape", key(53, command), std::nullopt},
        {"shift Escape", key(53, shift), std::nullopt},
        {"Down", key(125, none), intent(K::moveDown)},
        {"shift Down", key(125, shift), intent(K::extendDown)},
        {"command Down", key(125, command), intent(K::moveToBottom)},
        {"Up", key(126, none), intent(K::moveUp)},
        {"shift Up", key(126, shift), intent(K::extendUp)},
        {"command Up", key(126, command), intent(K::moveToTop)},
        {"option Up moves the caret", key(126, option), std::nullopt},
        {"control Down moves the caret", key(125, control), std::nullopt},
        {"shift command Down", key(125, shift | command), std::nullopt},
        {"Down with the keypad flag the arrows carry", key(125, Qt::KeypadModifier), intent(K::moveDown)},
        {"Left is the field's", key(123, none), std::nullopt},
        {"a letter is typing", key(0, none, QStringLiteral("a")), std::nullopt},
        {"a shifted letter is typing", key(0, shift, QStringLiteral("a")), std::nullopt},
        {"command Space", key(49, command, QStringLiteral(" ")), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelKeyMap::intent(c.event, typing), c.expected) << c.name;
}

// Plain Space and Delete are also editing keys, so they become commands only where they have
// nothing to edit. Space opens Quick Look on an empty field or once the user is in the list.
// Delete removes a chip only when the field is empty and there is a chip, while Ctrl+Delete
// deletes whatever the context.
TEST(PanelKeyMap, SpaceAndDeleteDependOnTheSearchAndTheList) {
    struct Case {
        const char* name;
        PanelKeyEvent event;
        PanelKeyContext context;
        std::optional<PanelIntent> expected;
    } cases[] = {
        {"Space on an empty field",
         key(49, none, QStringLiteral(" ")),
         {true, false, false},
         intent(K::toggleQuickLook)},
        {"Space while typing types", key(49, none, QStringLiteral(" ")), {false, false, false}, std::nullopt},
        {"Space after moving into the list",
         key(49, none, QStringLiteral(" ")),
         {false, true, false},
         intent(K::toggleQuickLook)},
        {"shift Space", key(49, shift, QStringLiteral(" ")), {true, false, false}, std::nullopt},
        {"Delete on an empty field with a chip", key(51, none), {true, false, true}, intent(K::removeChip)},
        {"Delete on an empty field without a chip", key(51, none), {true, true, false}, std::nullopt},
        {"Delete with text and a chip", key(51, none), {false, false, true}, std::nullopt},
        {"command Delete with a chip", key(51, command), {true, false, true}, intent(K::delete_)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelKeyMap::intent(c.event, c.context), c.expected) << c.name;
}

// These are matched by the character typed, in either case, so Caps Lock does no harm. A single
// digit from 1 to 9 is the quick-paste slot; 0 and the two-character "12" are refused. The field's
// own editing keys, A, V, X and Z, must come back as nullopt, or the panel would take them from
// it.
TEST(PanelKeyMap, CommandKeysByTheirCharacters) {
    const PanelKeyContext ctx;
    struct Case {
        const char* name;
        PanelKeyEvent event;
        std::optional<PanelIntent> expected;
    } cases[] = {
        {"command P", key(35, command, QStringLiteral("p")), intent(K::togglePin)},
        {"command P, caps lock", key(35, command, QStringLiteral("P")), intent(K::togglePin)},
        {"command C", key(8, command, QStringLiteral("c")), intent(K::copy)},
        {"command comma", key(43, command, QStringLiteral(",")), intent(K::openSettings)},
        {"command 1", key(18, command, QStringLiteral("1")), PanelIntent::quickPaste(1)},
        {"command 9", key(25, command, QStringLiteral("9")), PanelIntent::quickPaste(9)},
        {"command keypad 3", key(85, command | Qt::KeypadModifier, QStringLiteral("3")), PanelIntent::quickPaste(3)},
        {"command 0", key(29, command, QStringLiteral("0")), std::nullopt},
        {"command 12", key(0xFFFF, command, QStringLiteral("12")), std::nullopt},
        {"command shift 1", key(18, command | shift, QStringLiteral("1")), std::nullopt},
        {"command option C", key(8, command | option, QStringLiteral("c")), std::nullopt},
        {"control C", key(8, control, QStringLiteral("c")), std::nullopt},
        {"command A edits the field", key(0, command, QStringLiteral("a")), std::nullopt},
        {"command V edits the field", key(9, command, QStringLiteral("v")), std::nullopt},
        {"command X edits the field", key(7, command, QStringLiteral("x")), std::nullopt},
        {"command Z edits the field", key(6, command, QStringLiteral("z")), std::nullopt},
        {"command with no characters", key(0xFFFF, command), std::nullopt},
        {"plain P is typing", key(35, none, QStringLiteral("p")), std::nullopt},
        {"plain 1 is typing", key(18, none, QStringLiteral("1")), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelKeyMap::intent(c.event, ctx), c.expected) << c.name;
}

// What X reports on xcb (the keysym of the key with the modifiers held) becomes the key map's record: the
// virtual key code, and the characters the key types without modifiers.
TEST(PanelKeyEvent, FromXKeysyms) {
    // Each row gives what X reports and the record it must become.
    struct Case {
        const char* name;
        // X has already applied the modifiers here, so Shift+1 arrives as '!'. The conversion has
        // to go back to the key itself: code 18 and the character "1".
        quint32 keysym;
        Qt::KeyboardModifiers modifiers;
        // Keypad digits have codes of their own, 83 for keypad 1 against 18 in the main row, yet
        // both type "1". A keysym with no known code gets kUnknownKeyCode but keeps its character
        // if it types one.
        quint16 code;
        // Lower case whatever Shift or Caps Lock say, and empty for keys that type nothing. Keypad
        // digits stay digits with NumLock off, when X reports a navigation key instead.
        QString characters;
    } cases[] = {
        {"Ctrl+C", 'c', command, 8, QStringLiteral("c")},
        {"Ctrl+C with Caps Lock", 'C', command, 8, QStringLiteral("c")},
        {"Ctrl+comma", ',', command, 43, QStringLiteral(",")},
        {"Ctrl+1", '1', command, 18, QStringLiteral("1")},
        {"Ctrl+Shift+1 gives !", '!', command | shift, 18, QStringLiteral("1")},
        {"Shift+A", 'A', shift, 0, QStringLiteral("a")},
        {"Return", 0xff0d, none, 36, QString()},
        {"keypad Enter", 0xff8d, Qt::KeypadModifier, 76, QString()},
        {"Shift+Tab", 0xfe20, shift, 48, QString()},
        {"BackSpace", 0xff08, none, 51, QString()},
        {"Escape", 0xff1b, none, 53, QString()},
        {"Down", 0xff54, Qt::KeypadModifier, 125, QString()},
        {"space", ' ', none, 49, QStringLiteral(" ")},
        {"keypad 1 with NumLock on", 0xffb1, command | Qt::KeypadModifier, 83, QStringLiteral("1")},
        {"keypad 1 with NumLock off", 0xff9c, command | Qt::KeypadModifier, 83, QStringLiteral("1")},
        {"keypad 9 with NumLock off", 0xff9a, command, 92, QStringLiteral("9")},
        {"a letter of another script", 0x1000441, command, PanelKeyEvent::kUnknownKeyCode, QStringLiteral("\u0441")},
        {"a Latin-1 letter", 0xe9, none, PanelKeyEvent::kUnknownKeyCode, QStringLiteral("\u00e9")},
        {"a key that types nothing", 0xffbe, none, 122, QString()},
        {"a keysym unknown here", 0xfe03, none, PanelKeyEvent::kUnknownKeyCode, QString()},
    };
    for (const Case& c : cases) {
        const PanelKeyEvent e = PanelKeyEvent::fromKeysym(c.keysym, c.modifiers);
        EXPECT_EQ(e.keyCode, c.code) << c.name;
        EXPECT_EQ(e.characters, c.characters) << c.name;
        // Modifiers pass through untouched, the keypad flag included; leaving that flag out of
        // account is up to the key map.
        EXPECT_EQ(e.modifierFlags, c.modifiers) << c.name;
    }
}

TEST(PanelKeyEvent, FromKeyEventsNeverReadsTheControlCodeText) {
    // xcb: the native virtual key is the keysym; text() holds a control code with Ctrl.
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, command, 54, 'c', 0x4, QStringLiteral("\x03"));
    // The three numbers after the modifiers are the native scan code, virtual key and modifiers.
    // The conversion needs the middle one, the keysym.
    QKeyEvent ctrlKeypad1(QEvent::KeyPress, Qt::Key_1, command | Qt::KeypadModifier, 87, 0xffb1, 0x14,
                          QStringLiteral("1"));
    // Key, keysym and text all say '!' here. The record goes back to "1" but keeps Shift, so the
    // exact match on modifiers prevents a quick paste.
    QKeyEvent ctrlShift1(QEvent::KeyPress, Qt::Key_Exclam, command | shift, 10, '!', 0x5, QStringLiteral("!"));
    // Offscreen: no native keysym; Qt's key stands in.
    QKeyEvent offscreenReturn(QEvent::KeyPress, Qt::Key_Return, shift);
    // The text is the control code that Ctrl+P produces, so the letter has to come from the
    // event's key.
    QKeyEvent offscreenCtrlP(QEvent::KeyPress, Qt::Key_P, command, QStringLiteral("\x10"));
    // With neither a keysym nor a known Qt key, the event must end in no intent.
    QKeyEvent unknown(QEvent::KeyPress, Qt::Key_unknown, command);
    const PanelKeyContext ctx;
    const std::pair<const QKeyEvent*, std::optional<PanelIntent>> cases[] = {
        {&ctrlC, PanelIntent::of(K::copy)},
        {&ctrlKeypad1, PanelIntent::quickPaste(1)},
        {&ctrlShift1, std::nullopt},
        {&offscreenReturn, PanelIntent::paste(PasteMode::alternateFormat)},
        {&offscreenCtrlP, PanelIntent::of(K::togglePin)},
        {&unknown, std::nullopt},
    };
    for (const auto& [event, expected] : cases)
        EXPECT_EQ(PanelKeyMap::intent(PanelKeyEvent::fromKeyEvent(*event), ctx), expected)
            << event->key() << " " << event->nativeVirtualKey();
    // Looks at the record itself as well: the characters are "c", not the control code the event
    // carried as its text.
    EXPECT_EQ(PanelKeyEvent::fromKeyEvent(ctrlC), (PanelKeyEvent{8, command, QStringLiteral("c")}));
}

} // namespace
