/*
 * Covers the value types under the recorder: modifier sets, key labels, the shortcut itself, the
 * table between key codes and keysyms, and the validator. Labels come from the current keyboard
 * layout, and the validator judges a combination by its label, so a change of layout changes both
 * what a shortcut is called and whether it is reserved. The layout provider is state shared by all
 * callers, which is why the tests that replace it do so through a guard.
 */
#include "BelorDesign/Components/BelorKeyLabels.h"
#include "BelorDesign/Components/BelorShortcut.h"
#include "BelorDesign/Components/BelorShortcutValidator.h"
#include "BelorDesign/Components/KeyCodeTable.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vimo;
using M = BelorShortcut::Modifiers;

namespace {
// Installs a keyboard layout for one test and puts the default back afterwards.
class LayoutGuard {
public:
    // The destructor installs an empty provider, which brings back the default layout and not the
    // one set before. Nested guards therefore do not stack: when an inner guard ends, the outer
    // guard's layout is gone too.
    explicit LayoutGuard(BelorKeyLabels::LayoutProvider p) { BelorKeyLabels::setLayoutProvider(std::move(p)); }
    ~LayoutGuard() { BelorKeyLabels::setLayoutProvider({}); }
};
} // namespace

TEST(BelorShortcutModifiers, EventFlagsKeepOnlyTheFourModifiers) {
    // The keypad and group switch flags say nothing about a shortcut, so they must drop out and
    // not come back from eventFlags().
    const auto flags = Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
    const M m = M::fromEventFlags(flags);
    EXPECT_EQ(m, M::shift() | M::command());
    EXPECT_EQ(m.eventFlags(), Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(M().eventFlags(), Qt::KeyboardModifiers());
    // Super is command and Ctrl is control for global shortcuts.
    EXPECT_EQ(M::fromEventFlags(Qt::ControlModifier), M::control());
    EXPECT_EQ(M::fromEventFlags(Qt::AltModifier), M::option());
    // X11 state: Lock (2) and NumLock (16) are ignored.
    EXPECT_EQ(M::fromX11State(1 | 2 | 16 | 64), M::shift() | M::command());
    // The X11 bits are 4 for Control and 8 for Alt, so this mask is 12.
    EXPECT_EQ((M::control() | M::option()).x11State(), 4u | 8u);
}

TEST(BelorShortcutModifiers, SetAlgebraAndFixedGlyphOrder) {
    M m;
    // Command goes in before control but comes out after it: caps and spoken names follow a fixed
    // order, whatever the order of insertion.
    m.insert(M::command());
    m.insert(M::control());
    EXPECT_EQ(m.keycaps(), QStringList({"\u2303", "\u2318"}));
    EXPECT_EQ(m.spokenNames(), QStringList({"Control", "Command"}));
    EXPECT_TRUE(m.contains(M::command()));
    EXPECT_TRUE(M::command().isSubset(m));
    EXPECT_TRUE(m.isSuperset(M::control()));
    EXPECT_EQ(m.subtracting(M::command()), M::control());
    // The set holds control and command. Against control and shift, the shared control cancels out
    // and command and shift remain.
    EXPECT_EQ(m.symmetricDifference(M::control() | M::shift()), M::command() | M::shift());
    m.remove(M::control() | M::command());
    EXPECT_TRUE(m.isEmpty());
    // Each modifier has its own bit, so all four together fill the low four bits: 1 + 2 + 4 + 8 =
    // 15.
    EXPECT_EQ((M::control() | M::option() | M::shift() | M::command()).rawValue(), 15);
}

TEST(BelorKeyLabels, NamedFunctionLayoutAndFallback) {
    struct Case {
        quint16 code;
        QString label;
    };
    // The rows mix glyphs and words for special keys, function keys, characters from the layout,
    // and code 255, which has no name anywhere and falls back to its number.
    const Case cases[] = {
        {49, "Space"},  {36, "\u21A9"}, {122, "F1"}, {90, "F20"}, {64, "F17"}, {117, "\u2326"},
        {76, "\u2324"}, {8, "C"},       {43, ","},   {0, "A"},    {50, "`"},   {255, "Key 255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BelorKeyLabels::label(c.code), c.label) << c.code;
    EXPECT_TRUE(BelorKeyLabels::isFunctionKey(96));
    EXPECT_FALSE(BelorKeyLabels::isFunctionKey(49));
}

TEST(BelorKeyLabels, FollowTheLayoutOnEveryCall) {
    {
        LayoutGuard german([](quint16 code) -> std::optional<QString> {
            if (code == 16)
                return QStringLiteral("z");
            if (code == 41)
                return QStringLiteral(" \u00f6\n"); // trimmed, then upper-cased
            if (code == 8)
                return QStringLiteral("  "); // only white space counts as nothing
            return std::nullopt;
        });
        EXPECT_EQ(BelorKeyLabels::label(16), "Z");
        EXPECT_EQ(BelorKeyLabels::label(41), "\u00d6");
        // Code 8 is C by default, but the blank answer does not bring that back; the label falls
        // through to the number.
        EXPECT_EQ(BelorKeyLabels::label(8), "Key 8");
        // layoutCharacter() returns the trimmed character in its original case. The upper-casing
        // belongs to label().
        EXPECT_EQ(BelorKeyLabels::layoutCharacter(41), QStringLiteral("\u00f6"));
        // Upper-casing works on the whole string, so the sharp s turns into two letters. Code that
        // assumes a label of one character would lose the second.
        LayoutGuard fullUpper([](quint16) -> std::optional<QString> { return QStringLiteral("\u00df"); });
        EXPECT_EQ(BelorKeyLabels::label(1), "SS");
    }
    // Both guards have ended, so the default layout answers again.
    EXPECT_EQ(BelorKeyLabels::label(16), "Y");
}

TEST(BelorShortcutValue, DescriptionsEqualityAndHash) {
    const BelorShortcut panel{8, M::shift() | M::command()};
    EXPECT_EQ(panel.keycaps(), QStringList({"\u21E7", "\u2318", "C"}));
    EXPECT_EQ(panel.compactDescription(), "\u21E7\u2318C");
    EXPECT_EQ(panel.spokenDescription(), "Shift Command C");
    EXPECT_EQ((BelorShortcut{49, M::command()}).spokenDescription(), "Command Space");
    EXPECT_EQ((BelorShortcut{96, {}}).spokenDescription(), "F5");
    // Spoken text uses words for a key whose cap is a symbol: code 117 is labelled with a glyph
    // but read out as Forward Delete.
    EXPECT_EQ((BelorShortcut{117, M::command()}).spokenDescription(), "Command Forward Delete");
    EXPECT_EQ((BelorShortcut{8, M::control()}).spokenDescription(), "Control C");
    EXPECT_EQ((BelorShortcut{96, {}}).keycaps(), QStringList({"F5"}));
    EXPECT_EQ((BelorShortcut{96, {}}).compactDescription(), "F5");
    EXPECT_NE(panel, (BelorShortcut{8, M::command()}));
    QSet<BelorShortcut> set{panel, BelorShortcut{8, M::shift() | M::command()}};
    EXPECT_EQ(set.size(), 1);
    // Equal shortcuts need equal hashes, otherwise the QSet above could keep both copies.
    EXPECT_EQ(qHash(panel), qHash(BelorShortcut{8, M::shift() | M::command()}));
}

TEST(KeyCodeTable, RoundTripsAndShiftedSymbols) {
    // Codes without a keysym are skipped. For the others the way back must give the same code, so
    // no two codes in this range may share a keysym.
    for (quint16 code = 0; code < 128; ++code) {
        if (auto sym = KeyCodeTable::keysym(code)) {
            EXPECT_EQ(KeyCodeTable::keyCode(*sym), code) << code;
        }
    }
    // The table gives the lower-case letter, 0x63 for c, while the reverse lookup also takes the
    // upper-case letter and shifted symbols such as the exclamation mark.
    EXPECT_EQ(KeyCodeTable::keysym(8), 0x63u);
    EXPECT_EQ(KeyCodeTable::keyCode('C'), 8);
    EXPECT_EQ(KeyCodeTable::keyCode('!'), 18);
    EXPECT_EQ(KeyCodeTable::keyCode(0xfe20), 48);  // ISO_Left_Tab
    EXPECT_EQ(KeyCodeTable::keyCode(0xffbe), 122); // F1
    // Qt names letter keys in upper case and this conversion keeps that, so it relies on keyCode()
    // accepting both cases.
    EXPECT_EQ(KeyCodeTable::keysymFromQtKey(Qt::Key_K), 'K');
    // Function keysyms are consecutive: F1 is 0xffbe, so F5 is 0xffbe + 4 = 0xffc2.
    EXPECT_EQ(KeyCodeTable::keysymFromQtKey(Qt::Key_F5), 0xffc2u);
    EXPECT_EQ(KeyCodeTable::keyCode(*KeyCodeTable::keysymFromQtKey(Qt::Key_Escape)), 53);
    // Qt tells Key_Enter on the keypad from Key_Return, and the former has its own code, 76.
    EXPECT_EQ(KeyCodeTable::keyCode(*KeyCodeTable::keysymFromQtKey(Qt::Key_Enter)), 76);
    EXPECT_FALSE(KeyCodeTable::keyCode(0x12345678).has_value());
}

TEST(BelorShortcutValidator, VerdictsAndMessages) {
    // The label lookup and the owner query are passed in as functions, so a test can swap the
    // layout or the owner without touching shared state.
    const auto label = [](quint16 c) { return BelorKeyLabels::label(c); };
    const auto nobody = [](const BelorShortcut&) -> std::optional<QString> { return std::nullopt; };
    struct Case {
        BelorShortcut shortcut;
        std::optional<BelorShortcutProblem> expected;
    };
    // Function key 96 passes with no modifier or with shift alone, while a letter or Space needs a
    // stronger one. Reserved entries match the exact modifier set: with Q, command and
    // control-command are refused, but option-command and shift-command are free.
    const Case cases[] = {
        {{0, M::shift()}, BelorShortcutProblem::needsModifier()},
        {{0, M::control()}, std::nullopt},
        {{96, {}}, std::nullopt},
        {{96, M::shift()}, std::nullopt},
        {{49, {}}, BelorShortcutProblem::needsModifier()},
        {{12, M::command()}, BelorShortcutProblem::reserved("\u2318Q quits apps. Try another.")},
        {{12, M::control() | M::command()},
         BelorShortcutProblem::reserved("\u2303\u2318Q locks the screen. Try another.")},
        {{12, M::option() | M::command()}, std::nullopt},
        {{12, M::shift() | M::command()}, std::nullopt},
        {{49, M::command()}, BelorShortcutProblem::reserved("\u2318Space opens Spotlight. Try another.")},
        {{53, M::option() | M::command()},
         BelorShortcutProblem::reserved("\u2325\u2318\u238B opens Force Quit. Try another.")},
        {{21, M::shift() | M::command()},
         BelorShortcutProblem::reserved("\u21E7\u2318"
                                        "4 takes a screenshot. Try another.")},
        {{48, M::command()}, BelorShortcutProblem::reserved("\u2318\u21E5 switches apps. Try another.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BelorShortcutValidator::problem(c.shortcut, label, nobody), c.expected) << c.shortcut.keyCode;
}

TEST(BelorShortcutValidator, MatchesByLabelAndAsksTheOwnerLast) {
    // A layout on which key code 12 types "a".
    const auto azerty = [](quint16 c) { return c == 12 ? QStringLiteral("A") : BelorKeyLabels::label(c); };
    // Counts the owner queries, to prove that the other checks come first and that a combination
    // they reject never reaches the owner.
    int asked = 0;
    const auto owner = [&](const BelorShortcut&) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("Main Window");
    };
    // Code 12 is labelled A on this layout, so the select-all entry applies and not the one for Q,
    // which the same code hits on the default layout.
    EXPECT_EQ(BelorShortcutValidator::problem({12, M::command()}, azerty, owner),
              BelorShortcutProblem::reserved("\u2318A selects all. Try another."));
    EXPECT_EQ(BelorShortcutValidator::problem({0, M::shift()}, azerty, owner), BelorShortcutProblem::needsModifier());
    EXPECT_EQ(asked, 0);
    // Command K passes the modifier and reserved checks, so the owner is asked exactly once and
    // its answer becomes the name in the message.
    const auto taken = BelorShortcutValidator::problem({40, M::command()}, azerty, owner);
    ASSERT_TRUE(taken);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(*taken, BelorShortcutProblem::taken("Main Window"));
    EXPECT_EQ(taken->message(), "Already used by Main Window. Try another.");
    EXPECT_FALSE(taken->isWarning());
    EXPECT_TRUE(BelorShortcutProblem::needsModifier().isWarning());
    EXPECT_EQ(BelorShortcutProblem::needsModifier().message(), "Add \u2318, \u2325 or \u2303");
    // The kind takes part in the comparison, so two problems with the same text are still
    // different.
    EXPECT_NE(BelorShortcutProblem::reserved("x"), BelorShortcutProblem::taken("x"));
    EXPECT_EQ(BelorShortcutProblem::needsModifier(), BelorShortcutProblem::needsModifier());
}
