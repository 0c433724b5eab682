/*
 * Checks how cleanup options are derived from the settings: the switches are copied and the custom
 * rules are filtered down to the enabled ones. It also checks that a paste context compares by
 * both its target and its settings.
 */
#include "Models/CleanupOptions.h"
#include "Models/PasteContext.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {
// Each rule gets a fresh random id, so two rules of the same name still differ and a comparison
// proves which one was taken.
CleanupRule rule(const char* name, bool enabled) {
    CleanupRule r;
    r.id = QUuid::createUuid();
    r.name = name;
    r.pattern = "x";
    r.isEnabled = enabled;
    return r;
}
} // namespace

TEST(CleanupOptions, TakesTheSwitchesAndOnlyEnabledRulesInOrder) {
    VimoSettings s;
    s.removeChatTimestamps = false;
    s.removeChatSenderNames = true;
    s.stripTrackingParameters = false;
    // The disabled rule sits between two enabled ones, so output index 1 must hold input index 2.
    s.customCleanupRules = {rule("first", true), rule("middle", false), rule("third", true)};
    const CleanupOptions o = CleanupOptions::fromSettings(s);
    EXPECT_FALSE(o.removeChatTimestamps);
    EXPECT_TRUE(o.removeChatSenderNames);
    EXPECT_FALSE(o.stripTrackingParameters);
    ASSERT_EQ(o.customRules.size(), 2);
    EXPECT_EQ(o.customRules[0], s.customCleanupRules[0]);
    EXPECT_EQ(o.customRules[1], s.customCleanupRules[2]);
}

TEST(CleanupOptions, NoRulesStillCopiesTheSwitches) {
    // The switches here come from the defaults and are the opposite of those in the previous test,
    // so fixed values could not pass both.
    const CleanupOptions o = CleanupOptions::fromSettings(VimoSettings::defaults());
    EXPECT_TRUE(o.customRules.isEmpty());
    EXPECT_TRUE(o.removeChatTimestamps);
    EXPECT_FALSE(o.removeChatSenderNames);
    EXPECT_TRUE(o.stripTrackingParameters);
}

TEST(CleanupOptions, ManyEnabledRulesAreAllIncluded) {
    VimoSettings s;
    for (int i = 0; i < 500; ++i)
        s.customCleanupRules.append(rule("r", true));
    EXPECT_EQ(CleanupOptions::fromSettings(s).customRules.size(), 500);
}

TEST(PasteContext, EqualOnlyWhenTargetAndSettingsAreEqual) {
    const AppRef target{"com.x", "X"};
    PasteContext a{target, VimoSettings::defaults()};
    PasteContext b = a;
    EXPECT_EQ(a, b);
    // Changes a setting unrelated to cleanup, which must still make the contexts differ.
    b.settings.echoWindowSeconds = 3;
    EXPECT_NE(a, b);
    // A missing target is not equal to a present one, even with the same settings.
    PasteContext c{std::nullopt, VimoSettings::defaults()};
    EXPECT_NE(a, c);
}
