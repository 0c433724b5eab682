/*
 * Pins the built-in application tables and the JSON form of an application reference. Each table
 * entry carries the version that introduced it: one query returns the entries up to a version, the
 * other those a stored version has not seen yet, and the default lists are checked against the
 * first. A change to a table therefore has to be matched here in sizes, positions and version
 * counts together.
 */
#include "Models/AppPresets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Reduces a list to its identifiers, keeping the order, so that a failed comparison shows short
// text.
QStringList ids(const QList<AppRef>& apps) {
    QStringList out;
    for (const AppRef& a : apps)
        out << a.bundleID;
    return out;
}

// The value under test is wrapped in an object under "v", which lets a bare string or null be
// tested like an object. Text that does not parse gives an undefined value.
QJsonValue parse(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object().value("v");
}

} // namespace

TEST(AppPresets, TablesKeepTheirIdentifiersNamesAndOrder) {
    const auto& p = AppPresets::protectedApps();
    ASSERT_EQ(p.size(), 19);
    EXPECT_EQ(p.first().app, (AppRef{"com.openai.chat", "ChatGPT"}));
    EXPECT_EQ(p[3].app, (AppRef{"com.tinyspeck.slackmacgap", "Slack"}));
    // Compares the whole preset, so the version 2 counts as well as the identifier and the name.
    EXPECT_EQ(p[6], (AppPreset{{"com.openai.codex", "ChatGPT"}, 2}));
    EXPECT_EQ(p[11].app.bundleID, "Cisco-Systems.Spark");
    EXPECT_EQ(p.last(), (AppPreset{{"im.riot.app", "Element"}, 2}));
    ASSERT_EQ(AppPresets::ignored().size(), 10);
    EXPECT_EQ(AppPresets::ignored()[4], (AppPreset{{"com.apple.keychainaccess", "Keychain Access"}, 1}));
    EXPECT_EQ(AppPresets::ignored()[9].app.bundleID, "com.keepersecurity.passwordmanager");
    ASSERT_EQ(AppPresets::ai().size(), 7);
    EXPECT_EQ(AppPresets::ai()[6], (AppPreset{{"com.glean.desktop", "Glean"}, 2}));

    // Same display name, different applications.
    EXPECT_EQ(p[0].app.name, p[6].app.name);
    EXPECT_NE(p[0].app, p[6].app);
}

TEST(AppPresets, AppsUpToVersion) {
    struct Case {
        qint64 version;
        // Six entries came with version 1 and thirteen more with version 2, which makes 19.
        // Versions past the newest entry add nothing, and zero or a negative version gives an
        // empty list.
        qsizetype count;
    } cases[] = {{0, 0}, {1, 6}, {2, 19}, {3, 19}, {-5, 0}, {INT64_MAX, 19}};
    for (const Case& c : cases) {
        const QList<AppRef> apps = AppPresets::apps(AppPresets::protectedApps(), c.version);
        EXPECT_EQ(apps.size(), c.count) << "up to " << c.version;
        for (qsizetype i = 0; i < apps.size(); ++i)
            EXPECT_EQ(apps[i], AppPresets::protectedApps()[i].app); // table order, a prefix here
    }
}

TEST(AppPresets, AddedAfterVersion) {
    const QStringList v2Managers{"com.lastpass.lastpassmacdesktop", "in.sinew.Enpass-Desktop",
                                 "me.proton.pass.electron", "com.nordsec.nordpass",
                                 "com.keepersecurity.passwordmanager"};
    // The stored version itself is excluded: after 1, only the five entries of version 2 are new,
    // and after 2 there are none.
    EXPECT_EQ(ids(AppPresets::added(AppPresets::ignored(), 1)), v2Managers);
    EXPECT_TRUE(AppPresets::added(AppPresets::ignored(), 2).isEmpty());
    EXPECT_TRUE(AppPresets::added(AppPresets::ignored(), 7).isEmpty());
    EXPECT_EQ(AppPresets::added(AppPresets::ignored(), 0).size(), 10);
    // The lowest possible version must behave like 0 and return the full table.
    EXPECT_EQ(AppPresets::added(AppPresets::ignored(), INT64_MIN).size(), 10);
}

TEST(AppPresets, FutureEntryIsListedButNeverAddedByMigration) {
    // The versions are deliberately out of order (1, 3, 2), so a filter that stopped at the first
    // entry too new would lose "c".
    const QList<AppPreset> table{{{"a", "A"}, 1}, {{"b", "B"}, 3}, {{"c", "C"}, 2}};
    EXPECT_EQ(ids(AppPresets::apps(table, 3)), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ids(AppPresets::apps(table, 2)), (QStringList{"a", "c"}));
    // Entry "c" with version 2 is added after 1, but "b" with version 3 is not, although 3 is also
    // greater than 1. The added entries are thus capped from above as well.
    EXPECT_EQ(ids(AppPresets::added(table, 1)), (QStringList{"c"}));
    EXPECT_TRUE(AppPresets::added(table, 2).isEmpty());
}

TEST(AppPresets, DefaultListsAreEveryEntryInTableOrder) {
    // Version 2 covers the whole protected table, so raising an entry above it would make this
    // comparison fail.
    EXPECT_EQ(AppRefDefaults::defaultProtected(), AppPresets::apps(AppPresets::protectedApps(), 2));
    EXPECT_EQ(AppRefDefaults::defaultProtected().size(), 19);
    EXPECT_EQ(AppRefDefaults::defaultIgnored().size(), 10);
    EXPECT_EQ(AppRefDefaults::defaultAI().size(), 7);
    EXPECT_EQ(AppRefDefaults::defaultAI().last().bundleID, "com.glean.desktop");
}

// Both keys must be present and hold text. Empty text is accepted and an extra key is ignored,
// while a null or a number in place of text rejects the reference.
TEST(AppRefJson, DecodesOnlyObjectsWithBothTextKeys) {
    struct Case {
        const char* json;
        std::optional<AppRef> expected;
    } cases[] = {
        {R"({"v":{"bundleID":"com.x","name":"X"}})", AppRef{"com.x", "X"}},
        {R"({"v":{"bundleID":"com.x","name":"X","extra":1}})", AppRef{"com.x", "X"}},
        {R"({"v":{"bundleID":"","name":""}})", AppRef{"", ""}},
        {R"({"v":{"bundleID":"com.x"}})", std::nullopt},
        {R"({"v":{"name":"X"}})", std::nullopt},
        {R"({"v":{"bundleID":"com.x","name":null}})", std::nullopt},
        {R"({"v":{"bundleID":7,"name":"X"}})", std::nullopt},
        {R"({"v":["com.x","X"]})", std::nullopt},
        {R"({"v":"com.x"})", std::nullopt},
        {R"({"v":null})", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppRef::fromJson(parse(c.json)), c.expected) << c.json;
}

TEST(AppRefJson, RoundTripsAndHashesBothFields) {
    const AppRef app{"org.example.Ä", "Ünïcode \"quoted\""};
    EXPECT_EQ(app.toJson(), (QJsonObject{{"bundleID", app.bundleID}, {"name", app.name}}));
    EXPECT_EQ(AppRef::fromJson(app.toJson()), app);
    // Two references with the same identifier but different names are different values, so the
    // name has to take part in the hash as well as in the comparison.
    EXPECT_NE(qHash(AppRef{"a", "b"}), qHash(AppRef{"a", "c"}));
    EXPECT_NE((AppRef{"a", "b"}), (AppRef{"a", "c"}));
}
