#include "Models/AppPresets.h"
#include "Platform/AppIdAliases.h"

#include <gtest/gtest.h>

using namespace vimo;

TEST(AppIdAliasesTest, EveryAliasNamesAPresetApplication) {
    QSet<QString> presets;
    for (const auto* table : {&AppPresets::protectedApps(), &AppPresets::ignored(), &AppPresets::ai()})
        for (const AppPreset& p : *table)
            presets.insert(p.app.bundleID);
    for (const AppIdAliases::Alias& a : AppIdAliases::table()) {
        EXPECT_TRUE(presets.contains(QString::fromLatin1(a.presetID))) << a.presetID;
        EXPECT_FALSE(a.desktopIDs.isEmpty()) << a.presetID;
    }
}

TEST(AppIdAliasesTest, RulesMatchTheLinuxBuildsOfTheirApplications) {
    struct Case {
        const char* rule;
        const char* actual;
        bool same;
    };
    const Case cases[] = {
        {"com.tinyspeck.slackmacgap", "slack", true},
        {"com.tinyspeck.slackmacgap", "com.slack.Slack", true},
        {"com.tinyspeck.slackmacgap", "com.tinyspeck.slackmacgap", true},
        {"slack", "com.tinyspeck.slackmacgap", true}, // a rule picked on Linux, a copy announced by preset id
        {"slack", "com.slack.Slack", true},
        {"org.keepassxc.keepassxc", "org.keepassxc.KeePassXC", true},
        {"com.1password.1password", "1password", true},
        {"com.bitwarden.desktop", "bitwarden", true},
        {"com.tinyspeck.slackmacgap", "Slack", false}, // desktop ids are case-sensitive
        {"com.tinyspeck.slackmacgap", "discord", false},
        {"com.openai.chat", "chatgpt", false}, // no Linux build, no alias
        {"org.gnome.TextEditor", "org.gnome.TextEditor", true},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppIdAliases::sameApplication(QString::fromLatin1(c.rule), QString::fromLatin1(c.actual)), c.same)
            << c.rule << " vs " << c.actual;
    EXPECT_EQ(AppIdAliases::presetID(QStringLiteral("org.signal.Signal")),
              QStringLiteral("org.whispersystems.signal-desktop"));
    EXPECT_TRUE(AppIdAliases::desktopIDs(QStringLiteral("com.apple.MobileSMS")).isEmpty());
}
