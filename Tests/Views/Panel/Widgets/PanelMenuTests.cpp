/*
 * Compares the menu entries built for a pinned secret and for an ordinary text clip, by value and
 * in order. It then checks how one entry turns into the label a menu shows and into its id.
 */
#include "PanelWidgetFixture.h"
#include "Views/Panel/Logic/PanelMenu.h"
#include "Views/Panel/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;
using A = PanelMenuAction;

TEST(PanelMenu, EntriesFollowThePinAndTheSecrecyOfTheItem) {
    ClipItem pinnedSecret = secretClip(1, QStringLiteral("••••"));
    pinnedSecret.isPinned = true;
    const ClipItem ordinary = clip(2, ClipKind::text, QStringLiteral("hello"));
    const QList<PanelMenuEntry> expectedPinnedSecret{
        {A::paste, "Paste", "↩", false},
        {A::pastePlain, "Paste as Plain Text", "⇧↩", false},
        {A::copy, "Copy", "⌘C", false},
        {A::togglePin, "Unpin", "⌘P", true},
        {A::markNotSecret, "Not a Secret", "", false},
        {A::quickLook, "Quick Look", "Space", false},
        {A::delete_, "Delete", "⌘⌫", true},
    };
    EXPECT_EQ(PanelMenu::entries(pinnedSecret), expectedPinnedSecret);

    // The size is asserted before indexing, so a shorter list stops the test here instead of being
    // read past its end.
    const QList<PanelMenuEntry> plain = PanelMenu::entries(ordinary);
    ASSERT_EQ(plain.size(), 7);
    EXPECT_EQ(plain[3], (PanelMenuEntry{A::togglePin, "Pin", "⌘P", true}));
    EXPECT_EQ(plain[4], (PanelMenuEntry{A::markSensitive, "Mark as Sensitive", "", false}));
    // Only positions 3 and 4 depend on the item; the other five entries must equal the pinned
    // secret's.
    for (int i : {0, 1, 2, 5, 6})
        EXPECT_EQ(plain[i], expectedPinnedSecret[i]) << i;
}

TEST(PanelMenu, LabelIsTheTitleTwoSpacesAndTheShortcut) {
    const QList<PanelMenuEntry> entries = PanelMenu::entries(clip(1, ClipKind::text, QStringLiteral("x")));
    QStringList labels;
    for (const PanelMenuEntry& e : entries)
        labels.append(e.label());
    // An entry without a shortcut, here "Mark as Sensitive", is its bare title with no trailing
    // spaces.
    EXPECT_EQ(labels, (QStringList{"Paste  ↩", "Paste as Plain Text  ⇧↩", "Copy  ⌘C", "Pin  ⌘P", "Mark as Sensitive",
                                   "Quick Look  Space", "Delete  ⌘⌫"}));
    // The id leaves the shortcut out.
    EXPECT_EQ(entries[1].id(), QStringLiteral("Paste as Plain Text"));
}
