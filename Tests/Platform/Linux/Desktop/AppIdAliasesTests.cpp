#include "Models/AppPresets.h"
#include "Models/VimoSettings.h"
#include "Platform/AppIdAliases.h"
#include "Platform/AppIdentity.h"

#include <gtest/gtest.h>

using namespace vimo;

TEST(AppIdAliasesTest, EveryAliasNamesAPresetApplication) {
    QSet<QString> presets;
    for (const auto* table : {&AppPresets::protectedApps(), &AppPresets::ignored(), &AppPresets::ai()})
        for (const AppPreset& p : *table)
            presets.insert(p.app.bundleID);
    QHash<QString, QString> owner;
    for (const AppIdAliases::Alias& a : AppIdAliases::table()) {
        EXPECT_TRUE(presets.contains(QString::fromLatin1(a.presetID))) << a.presetID;
        EXPECT_FALSE(a.desktopIDs.isEmpty()) << a.presetID;
        // A desktop id that stood for two applications would make them one.
        for (const QString& id : a.desktopIDs) {
            EXPECT_FALSE(owner.contains(id))
                << qPrintable(id) << " in " << a.presetID << " and " << qPrintable(owner.value(id));
            owner.insert(id, QString::fromLatin1(a.presetID));
        }
    }
}

TEST(AppIdentityTest, RulesMatchTheLinuxBuildsOfTheirApplications) {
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
        {"slack", "discord", false},
        {"com.openai.chat", "chatgpt", false}, // no Linux build, no alias
        {"org.gnome.TextEditor", "org.gnome.TextEditor", true},
        {"", "", false},
        {"slack", "", false},
    };
    for (const Case& c : cases) {
        const QString rule = QString::fromLatin1(c.rule), actual = QString::fromLatin1(c.actual);
        EXPECT_EQ(AppIdentity::same(rule, actual), c.same) << c.rule << " vs " << c.actual;
        EXPECT_EQ(AppIdentity::same(actual, rule), c.same) << c.actual << " vs " << c.rule;
    }
    EXPECT_FALSE(AppIdentity::same(std::optional<QString>(), QStringLiteral("slack")));
    EXPECT_EQ(AppIdAliases::presetID(QStringLiteral("org.signal.Signal")),
              QStringLiteral("org.whispersystems.signal-desktop"));
    EXPECT_TRUE(AppIdAliases::desktopIDs(QStringLiteral("com.apple.MobileSMS")).isEmpty());
}

// What the frontmost tracker reports on Linux is a desktop id; the default lists name their applications by preset
// identifier. Every listed application with a Linux build is recognised from each of its desktop ids, as itself
// and as no other entry, and ids of applications the list does not hold are not recognised.
TEST(AppIdentityTest, DefaultListsKnowTheLinuxBuildsOfTheirApplications) {
    const VimoSettings defaults;
    const struct {
        const char* name;
        QList<AppRef> apps;
    } lists[] = {{"protected", defaults.protectedApps}, {"ignored", defaults.ignoredApps}, {"AI", defaults.aiApps}};
    QSet<QString> resolvedPresets;
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        for (const AppIdAliases::Alias& alias : AppIdAliases::table()) {
            const QString preset = QString::fromLatin1(alias.presetID);
            const bool inList = AppIdentity::listed(list.apps, preset);
            for (const QString& desktopID : alias.desktopIDs) {
                SCOPED_TRACE(desktopID.toStdString());
                EXPECT_EQ(AppIdentity::listed(list.apps, AppRef{desktopID, QStringLiteral("App")}), inList);
                for (const AppRef& app : list.apps)
                    EXPECT_EQ(AppIdentity::same(app.bundleID, desktopID), app.bundleID == preset)
                        << qPrintable(app.bundleID);
            }
            if (inList)
                resolvedPresets.insert(preset);
        }
        for (const char* unrelated : {"org.gnome.TextEditor", "firefox", "Slack", "slack.desktop", "SLACK", ""})
            EXPECT_FALSE(AppIdentity::listed(list.apps, QString::fromLatin1(unrelated))) << unrelated;
        EXPECT_FALSE(AppIdentity::listed(list.apps, std::optional<AppRef>()));
    }
    // The chat and meeting applications are protected and the password managers ignored on Linux as well.
    for (const char* preset : {"com.tinyspeck.slackmacgap", "com.microsoft.teams2", "com.hnc.Discord", "us.zoom.xos",
                               "ru.keepcoder.Telegram", "org.whispersystems.signal-desktop", "com.1password.1password",
                               "com.bitwarden.desktop", "org.keepassxc.keepassxc"})
        EXPECT_TRUE(resolvedPresets.contains(QString::fromLatin1(preset))) << preset;
    EXPECT_TRUE(AppIdentity::listed(defaults.protectedApps, QStringLiteral("slack")));
    EXPECT_TRUE(AppIdentity::listed(defaults.ignoredApps, QStringLiteral("org.keepassxc.KeePassXC")));
    EXPECT_FALSE(AppIdentity::listed(defaults.ignoredApps, QStringLiteral("slack")));
}
