/*
 * Checks the whole life of a settings record: its defaults, decoding from JSON, encoding, preset
 * migration and the range-limited readers. Decoding is tolerant per key, so most tests start from
 * the defaults, apply the one expected difference and compare entire records. Migration is a
 * separate call made on a decoded or hand-built record, and returns a new record instead of
 * changing its input. The limit readers are tested on fields assigned directly, which shows that
 * they do not depend on the decoder having corrected the values first.
 */
#include "Models/VimoSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// The same identifier and name are written out as JSON text in several tests below, so both
// spellings have to change together.
const AppRef kSlack{"com.tinyspeck.slackmacgap", "Slack"};

// Builds a rule that decodes successfully. The id and name are inserted without escaping, so they
// must not contain quotes or backslashes, and extra must begin with a comma because it lands just
// before the closing brace.
QByteArray ruleJson(const char* id, const char* name, const char* extra = "") {
    return QByteArray(R"({"id":")") + id + R"(","name":")" + name +
           R"(","scope":{"anyApp":{}},"matchKind":"text","pattern":"a","replacement":"b","isEnabled":true)" + extra +
           "}";
}
const char* kId1 = "11111111-1111-1111-1111-111111111111";
const char* kId2 = "22222222-2222-2222-2222-222222222222";
const char* kId3 = "33333333-3333-3333-3333-333333333333";

// The object with "appPresetsVersion": 2 (so version handling stays out of the way) and the given members.
VimoSettings decodeWith(const QByteArray& members) {
    // The comma is added only when there are members, since a trailing comma would make the whole
    // text invalid JSON and hide what the row is testing.
    const QByteArray text = "{\"appPresetsVersion\":2" + (members.isEmpty() ? QByteArray() : "," + members) + "}";
    const auto decoded = VimoSettings::fromJson(text);
    EXPECT_TRUE(decoded) << text.constData();
    // A failed decode has already been recorded above. Falling back to a default record lets the
    // caller finish its comparison without reading an empty optional.
    return decoded.value_or(VimoSettings{});
}

// Keeps order and duplicates, so comparing the result also checks where entries were placed.
QStringList ids(const QList<AppRef>& apps) {
    QStringList out;
    for (const AppRef& a : apps)
        out << a.bundleID;
    return out;
}

} // namespace

TEST(VimoSettingsDefaults, MatchTheTable) {
    const VimoSettings& d = VimoSettings::defaults();
    EXPECT_FALSE(d.showInDock);
    EXPECT_EQ(d.panelPosition, PanelPosition::cursor);
    EXPECT_TRUE(d.showPreviewPane);
    EXPECT_FALSE(d.hasCompletedOnboarding);
    EXPECT_EQ(d.maxItems, 200);
    // No value means that clips have no age limit, unlike the expiry below, which does start with
    // a number.
    EXPECT_EQ(d.maxAgeDays, std::nullopt);
    EXPECT_EQ(d.storageLimitMB, 250);
    EXPECT_EQ(d.imageShrink, ImageShrinkThreshold::above4K);
    EXPECT_TRUE(d.findTextInImages);
    EXPECT_EQ(d.appPresetsVersion, 2);
    EXPECT_EQ(d.protectedApps.size(), 19);
    EXPECT_EQ(d.ignoredApps.size(), 10);
    EXPECT_EQ(d.secretExpirySeconds, 600);
    EXPECT_TRUE(d.detectPasswordsByContext && d.detectLikelyPasswords && d.hideFromScreenSharing);
    EXPECT_FALSE(d.keepConcealedItems);
    EXPECT_EQ(d.pasteFormatting, PasteFormatting::withoutColours);
    EXPECT_FALSE(d.useDestinationFont);
    EXPECT_EQ(d.mergeSeparator, MergeSeparator::newLine());
    EXPECT_EQ(d.stackEndBehaviour, StackEndBehaviour::restoreLastClip);
    EXPECT_EQ(d.aiApps.size(), 7);
    EXPECT_TRUE(d.labelBundleBlocks && d.removeChatTimestamps && d.stripTrackingParameters);
    EXPECT_FALSE(d.removeChatSenderNames);
    EXPECT_TRUE(d.customCleanupRules.isEmpty());
    EXPECT_TRUE(d.cleanOnSystemPaste);
    EXPECT_EQ(d.pollingMode, PollingMode::adaptive);
    EXPECT_EQ(d.echoWindowSeconds, 2);
    // A default-constructed record must equal the shared defaults, because other tests build on
    // either one interchangeably.
    EXPECT_EQ(VimoSettings{}, d);
}

TEST(VimoSettingsDecoding, EmptyObjectIsTheDefaultsAtPresetVersionOne) {
    const auto decoded = VimoSettings::fromJson("{}");
    ASSERT_TRUE(decoded);
    VimoSettings expected = VimoSettings::defaults();
    // A missing version reads as 1, not as the default 2. A record that never stored a version is
    // therefore still offered the version-2 presets when it is migrated.
    expected.appPresetsVersion = 1;
    EXPECT_EQ(*decoded, expected);
    // Migration appends nothing twice: the lists are already complete.
    EXPECT_EQ(decoded->migratingAppPresets(), VimoSettings::defaults());
}

TEST(VimoSettingsDecoding, NotAnObjectFails) {
    // Covers valid JSON of the wrong top-level type, empty and truncated text, a lone minus sign,
    // and a complete object followed by extra characters. In all of these the result is empty; no
    // default record is substituted.
    for (const char* text : {"[]", "[{}]", "null", "\"settings\"", "42", "true", "", "not json", "{\"a\":", "{\"a\":-}",
                             "{\"maxItems\":200}trailing"})
        EXPECT_FALSE(VimoSettings::fromJson(text)) << text;
    EXPECT_FALSE(VimoSettings::fromJsonValue(QJsonArray{}));
}

// Each row: the members added to a version-2 object, and how the decoded record differs from the defaults.
// Comparing whole records also shows that one key's failure never touches another.
TEST(VimoSettingsDecoding, EachKeyFallsBackOnItsOwn) {
    using Edit = std::function<void(VimoSettings&)>;
    // The limit keeps the later conversion to bytes inside qint64. For example, 8796093022208 MB
    // times 1048576 is exactly 2^63, one more than qint64 can hold, so that row has to come down
    // to the maximum.
    const qint64 maxMB = VimoSettings::kMaxStorageLimitMB;
    // Shared by the expiry and echo rows. Days have their own maximum, because they are multiplied
    // by 86400 before use: 106751991167301 days would already overflow qint64, while 11574074 days
    // is 999999993600 seconds and is kept unchanged.
    const qint64 maxSeconds = VimoSettings::kMaxDurationSeconds;
    struct Case {
        QByteArray members;
        // An edit that does nothing means the key must fall back to its default. This differs from
        // clamping: a storage limit of 0 returns to 250, whereas one that is too large becomes the
        // maximum.
        Edit expected;
    } cases[] = {
        // plain values, readable and not
        {R"("showInDock":true)", [](VimoSettings& s) { s.showInDock = true; }},
        {R"("showInDock":"true")", [](VimoSettings&) {}},
        {R"("showInDock":1)", [](VimoSettings&) {}},
        {R"("showPreviewPane":null)", [](VimoSettings&) {}},
        {R"("hasCompletedOnboarding":true)", [](VimoSettings& s) { s.hasCompletedOnboarding = true; }},
        {R"("maxItems":500)", [](VimoSettings& s) { s.maxItems = 500; }},
        {R"("maxItems":"500")", [](VimoSettings&) {}},
        {R"("maxItems":3.7)", [](VimoSettings&) {}},
        {R"("maxItems":5.0)", [](VimoSettings& s) { s.maxItems = 5; }},
        {R"("maxItems":1e2)", [](VimoSettings& s) { s.maxItems = 100; }},
        {R"("maxItems":true)", [](VimoSettings&) {}},
        {R"("maxItems":[200])", [](VimoSettings&) {}},
        {R"("maxItems":0)", [](VimoSettings& s) { s.maxItems = 0; }}, // retention clamps it when it reads it
        {R"("maxItems":9007199254740993)", [](VimoSettings& s) { s.maxItems = 9007199254740993LL; }},
        {R"("maxItems":1e300)", [](VimoSettings& s) { s.maxItems = INT64_MAX; }},
        {R"("maxItems":-1e300)", [](VimoSettings& s) { s.maxItems = INT64_MIN; }},
        {R"("findTextInImages":false)", [](VimoSettings& s) { s.findTextInImages = false; }},
        {R"("detectPasswordsByContext":false)", [](VimoSettings& s) { s.detectPasswordsByContext = false; }},
        {R"("detectLikelyPasswords":false)", [](VimoSettings& s) { s.detectLikelyPasswords = false; }},
        {R"("hideFromScreenSharing":false)", [](VimoSettings& s) { s.hideFromScreenSharing = false; }},
        {R"("keepConcealedItems":true)", [](VimoSettings& s) { s.keepConcealedItems = true; }},
        {R"("useDestinationFont":true)", [](VimoSettings& s) { s.useDestinationFont = true; }},
        {R"("labelBundleBlocks":false)", [](VimoSettings& s) { s.labelBundleBlocks = false; }},
        {R"("removeChatTimestamps":false)", [](VimoSettings& s) { s.removeChatTimestamps = false; }},
        {R"("removeChatSenderNames":true)", [](VimoSettings& s) { s.removeChatSenderNames = true; }},
        {R"("stripTrackingParameters":false)", [](VimoSettings& s) { s.stripTrackingParameters = false; }},
        {R"("cleanOnSystemPaste":false)", [](VimoSettings& s) { s.cleanOnSystemPaste = false; }},
        // enumerations: exact raw values only
        {R"("panelPosition":"menuBar")", [](VimoSettings& s) { s.panelPosition = PanelPosition::menuBar; }},
        {R"("panelPosition":"bottom")", [](VimoSettings&) {}},
        {R"("panelPosition":"Center")", [](VimoSettings&) {}},
        {R"("panelPosition":1)", [](VimoSettings&) {}},
        {R"("imageShrink":"never")", [](VimoSettings& s) { s.imageShrink = ImageShrinkThreshold::never; }},
        {R"("pasteFormatting":"plainText")", [](VimoSettings& s) { s.pasteFormatting = PasteFormatting::plainText; }},
        {R"("pasteFormatting":"withoutColors")", [](VimoSettings&) {}},
        {R"("stackEndBehaviour":"keepLastPasted")",
         [](VimoSettings& s) { s.stackEndBehaviour = StackEndBehaviour::keepLastPasted; }},
        {R"("pollingMode":"relaxed")", [](VimoSettings& s) { s.pollingMode = PollingMode::relaxed; }},
        {R"("pollingMode":"Fast")", [](VimoSettings&) {}},
        {R"("mergeSeparator":{"comma":{}})", [](VimoSettings& s) { s.mergeSeparator = MergeSeparator::comma(); }},
        {R"("mergeSeparator":{"custom":{"_0":" | "}})",
         [](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(" | "); }},
        {R"("mergeSeparator":{"space":{},"comma":{}})", [](VimoSettings&) {}},
        {R"("mergeSeparator":"comma")", [](VimoSettings&) {}},
        // optionals
        {R"("maxAgeDays":null)", [](VimoSettings&) {}},
        {R"("maxAgeDays":7)", [](VimoSettings& s) { s.maxAgeDays = 7; }},
        {R"("maxAgeDays":"7")", [](VimoSettings&) {}},
        {R"("secretExpirySeconds":null)", [](VimoSettings& s) { s.secretExpirySeconds = std::nullopt; }},
        {R"("secretExpirySeconds":"600")", [](VimoSettings&) {}},
        {R"("secretExpirySeconds":"60")", [](VimoSettings&) {}},
        {R"("secretExpirySeconds":60)", [](VimoSettings& s) { s.secretExpirySeconds = 60; }},
        {R"("secretExpirySeconds":86400)", [](VimoSettings& s) { s.secretExpirySeconds = 86400; }},
        {R"("secretExpirySeconds":2.5)", [](VimoSettings&) {}},
        {R"("secretExpirySeconds":false)", [](VimoSettings&) {}},
        // numbers that later arithmetic could not use are brought into range
        {R"("storageLimitMB":2048)", [](VimoSettings& s) { s.storageLimitMB = 2048; }},
        {R"("storageLimitMB":1)", [](VimoSettings& s) { s.storageLimitMB = 1; }},
        {R"("storageLimitMB":0)", [](VimoSettings&) {}},
        {R"("storageLimitMB":-100)", [](VimoSettings&) {}},
        {R"("storageLimitMB":3.7)", [](VimoSettings&) {}},
        {R"("storageLimitMB":8796093022207)", [=](VimoSettings& s) { s.storageLimitMB = maxMB; }},
        {R"("storageLimitMB":8796093022208)", [=](VimoSettings& s) { s.storageLimitMB = maxMB; }},
        {R"("storageLimitMB":9223372036854775807)", [=](VimoSettings& s) { s.storageLimitMB = maxMB; }},
        {R"("storageLimitMB":1e300)", [=](VimoSettings& s) { s.storageLimitMB = maxMB; }},
        {R"("storageLimitMB":1e400)", [=](VimoSettings& s) { s.storageLimitMB = maxMB; }},
        {R"("storageLimitMB":-1e400)", [](VimoSettings&) {}},
        {R"("maxAgeDays":0)", [](VimoSettings&) {}},
        {R"("maxAgeDays":-3)", [](VimoSettings&) {}},
        {R"("maxAgeDays":1e-400)", [](VimoSettings&) {}},
        {R"("maxAgeDays":11574074)", [](VimoSettings& s) { s.maxAgeDays = 11574074; }},
        {R"("maxAgeDays":106751991167301)", [](VimoSettings& s) { s.maxAgeDays = VimoSettings::kMaxAgeDays; }},
        {R"("maxAgeDays":1e300)", [](VimoSettings& s) { s.maxAgeDays = VimoSettings::kMaxAgeDays; }},
        {R"("secretExpirySeconds":0)", [](VimoSettings&) {}},
        {R"("secretExpirySeconds":-60)", [](VimoSettings&) {}},
        {R"("secretExpirySeconds":1e300)", [=](VimoSettings& s) { s.secretExpirySeconds = maxSeconds; }},
        {R"("echoWindowSeconds":5)", [](VimoSettings& s) { s.echoWindowSeconds = 5; }},
        {R"("echoWindowSeconds":0)", [](VimoSettings& s) { s.echoWindowSeconds = 0; }},
        {R"("echoWindowSeconds":-1)", [](VimoSettings&) {}},
        {R"("echoWindowSeconds":9223372036854775807)", [=](VimoSettings& s) { s.echoWindowSeconds = maxSeconds; }},
        // application lists: all or nothing
        {R"("protectedApps":[{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"}])",
         [](VimoSettings& s) { s.protectedApps = {kSlack}; }},
        {R"("protectedApps":[{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"},{"bundleID":"com.x"}])",
         [](VimoSettings&) {}},
        {R"("protectedApps":[])", [](VimoSettings& s) { s.protectedApps.clear(); }},
        {R"("protectedApps":null)", [](VimoSettings&) {}},
        {R"("protectedApps":{"bundleID":"com.x","name":"X"})", [](VimoSettings&) {}},
        {R"("ignoredApps":[{"bundleID":"a","name":"A"},{"bundleID":"a","name":"A"}])",
         [](VimoSettings& s) {
             // Decoding keeps repeated entries as they were stored. Duplicates are skipped when
             // presets are appended, not here.
             s.ignoredApps = {{"a", "A"}, {"a", "A"}};
         }},
        {R"("ignoredApps":[null])", [](VimoSettings&) {}},
        {R"("aiApps":[{"bundleID":"a","name":"A"}])",
         [](VimoSettings& s) {
             // A readable list replaces the seven default entries completely; it is not merged
             // with them.
             s.aiApps = {{"a", "A"}};
         }},
        {R"("aiApps":"none")", [](VimoSettings&) {}},
        // the user's rules: element by element
        {R"("customCleanupRules":null)", [](VimoSettings&) {}},
        {R"("customCleanupRules":{"x":1})", [](VimoSettings&) {}},
        {R"("customCleanupRules":[])", [](VimoSettings&) {}},
        // unknown keys are ignored
        {R"("someFutureSetting":{"deep":[1,2,3]})", [](VimoSettings&) {}},
    };
    for (const Case& c : cases) {
        // A new copy of the defaults for each row, so that one row's edit does not leak into the
        // next.
        VimoSettings expected = VimoSettings::defaults();
        c.expected(expected);
        // The helper supplies version 2, which matches the default version. Without it each
        // expected record would also have to set the version to 1.
        EXPECT_EQ(decodeWith(c.members), expected) << c.members.constData();
    }
}

TEST(VimoSettingsDecoding, AppPresetsVersionDefaultsToOneWhenUnreadable) {
    struct Case {
        const char* text;
        // Whole numbers are kept as they are, including zero, negatives and versions newer than 2,
        // because migration decides what to do from the exact value. Text, null and fractions
        // count as unreadable and become 1.
        qint64 version;
    } cases[] = {
        {"{}", 1},
        {R"({"appPresetsVersion":null})", 1},
        {R"({"appPresetsVersion":"2"})", 1},
        {R"({"appPresetsVersion":2.5})", 1},
        {R"({"appPresetsVersion":2})", 2},
        {R"({"appPresetsVersion":5})", 5},
        {R"({"appPresetsVersion":0})", 0},
        {R"({"appPresetsVersion":-4})", -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VimoSettings::fromJson(c.text)->appPresetsVersion, c.version) << c.text;
}

TEST(VimoSettingsDecoding, RulesThatCannotBeReadAreDroppedAndTheRestKeptInOrder) {
    // Seven elements go in: a good rule, one without a pattern, another good rule, then null, a
    // number, a string and a rule whose matchKind is "Regex". Unlike the application lists, where
    // one bad entry rejects the whole list, the two good rules survive. The replacement hits only
    // matchKind, as "text" in quotes occurs nowhere else in that rule.
    const QByteArray members =
        "\"customCleanupRules\":[" + ruleJson(kId1, "one") + "," + QByteArray(R"({"id":")") + kId2 +
        R"(","name":"two","scope":{"anyApp":{}},"matchKind":"text","replacement":"b","isEnabled":true})" + "," +
        ruleJson(kId3, "three") + ",null,42,\"rule\"," + ruleJson(kId2, "bad kind").replace("\"text\"", "\"Regex\"") +
        "]";
    const VimoSettings s = decodeWith(members);
    // Must stop here on a wrong count, since the next lines index into the list.
    ASSERT_EQ(s.customCleanupRules.size(), 2);
    EXPECT_EQ(s.customCleanupRules[0].name, "one");
    EXPECT_EQ(s.customCleanupRules[1].name, "three");
    // The name alone could match by chance of a mixed-up rule; the id shows that the third element
    // was carried over whole.
    EXPECT_EQ(s.customCleanupRules[1].idString(), kId3);
}

TEST(VimoSettingsDecoding, EveryKeyUnreadableGivesTheDefaults) {
    QJsonObject o;
    // The keys come from the encoder, so a newly encoded setting is covered without editing this
    // test. The value is an object with an unknown key holding an array, which fits no field: even
    // the separator, which is stored as a one-key object, rejects the name.
    for (const QString& key : VimoSettings::defaults().toJsonObject().keys())
        o.insert(key, QJsonObject{{"unexpected", QJsonArray{1, "two"}}});
    auto decoded = VimoSettings::fromJson(QJsonDocument(o).toJson());
    ASSERT_TRUE(decoded);
    VimoSettings expected = VimoSettings::defaults();
    expected.appPresetsVersion = 1;
    EXPECT_EQ(*decoded, expected);
}

TEST(VimoSettingsDecoding, AnOutOfRangeNumberDoesNotCostTheOtherFields) {
    // 1e400 does not fit a double; the rest of the record must still load.
    const auto decoded = VimoSettings::fromJson(
        R"({"appPresetsVersion":2,"maxItems":1e400,"showInDock":true,"maxAgeDays":-1e400,"note":[1e999, 2e-999]})");
    ASSERT_TRUE(decoded);
    // A number too large for its field goes to the nearest end of the range, just as 1e300 does.
    // The age of -1e400 is instead treated as a non-positive age and gives no limit.
    EXPECT_EQ(decoded->maxItems, INT64_MAX);
    EXPECT_TRUE(decoded->showInDock);
    EXPECT_EQ(decoded->maxAgeDays, std::nullopt);
    // A number inside a string is left alone.
    const auto text = VimoSettings::fromJson(R"({"appPresetsVersion":2,"pollingMode":"1e400","showInDock":true})");
    ASSERT_TRUE(text);
    // The quoted text is no polling mode, so the default applies. What matters is that handling of
    // oversized numbers did not disturb the string and make the document unreadable.
    EXPECT_EQ(text->pollingMode, PollingMode::adaptive);
}

TEST(VimoSettingsEncoding, WritesAllThirtyKeysWithExplicitNulls) {
    const QJsonObject o = QJsonDocument::fromJson(VimoSettings::defaults().toJson()).object();
    // Adding or removing a stored setting changes this count on purpose, as a reminder to look at
    // decoding and the round-trip test as well.
    EXPECT_EQ(o.size(), 30);
    // Presence is checked first because a missing key and an explicit null are different states in
    // JSON, and for some settings they decode differently.
    ASSERT_TRUE(o.contains("maxAgeDays"));
    EXPECT_TRUE(o.value("maxAgeDays").isNull());
    EXPECT_EQ(o.value("secretExpirySeconds"), QJsonValue(600));
    EXPECT_EQ(o.value("appPresetsVersion"), QJsonValue(2));
    EXPECT_EQ(o.value("panelPosition"), QJsonValue("cursor"));
    EXPECT_EQ(o.value("pasteFormatting"), QJsonValue("withoutColours"));
    EXPECT_EQ(o.value("stackEndBehaviour"), QJsonValue("restoreLastClip"));
    EXPECT_EQ(o.value("imageShrink"), QJsonValue("above4K"));
    EXPECT_EQ(o.value("pollingMode"), QJsonValue("adaptive"));
    EXPECT_EQ(o.value("mergeSeparator").toObject(), (QJsonObject{{"newLine", QJsonObject{}}}));
    EXPECT_EQ(o.value("protectedApps").toArray().first().toObject(),
              (QJsonObject{{"bundleID", "com.openai.chat"}, {"name", "ChatGPT"}}));
    EXPECT_EQ(o.value("customCleanupRules"), QJsonValue(QJsonArray{}));
    // The decoder returns an optional, so this comparison also fails if decoding gives nothing.
    EXPECT_EQ(VimoSettings::fromJson(VimoSettings::defaults().toJson()), VimoSettings::defaults());
    EXPECT_FALSE(VimoSettings::defaults().toJson().contains('\n')); // compact
}

TEST(VimoSettingsEncoding, RoundTripsEveryField) {
    // Each field below gets a value other than its default. If the encoder or decoder dropped one,
    // the default would reappear and the final comparison would fail.
    VimoSettings s;
    s.showInDock = true;
    s.panelPosition = PanelPosition::center;
    s.showPreviewPane = false;
    s.hasCompletedOnboarding = true;
    // This is 2^53 + 1. Passing through a double would turn it into 9007199254740992, so the
    // integer must stay an integer both when written and when read.
    s.maxItems = 9007199254740993LL; // not exact as a double
    s.maxAgeDays = 30;
    s.storageLimitMB = 1024;
    s.imageShrink = ImageShrinkThreshold::above1080p;
    s.findTextInImages = false;
    s.appPresetsVersion = 7;
    s.protectedApps = {kSlack};
    // An emptied list has to come back empty and not be refilled with the ten defaults.
    s.ignoredApps = {};
    // Null means that secrets never expire, while a missing key would give 600 seconds. The
    // encoder must therefore write the null, which is checked on the bytes below.
    s.secretExpirySeconds = std::nullopt;
    s.detectPasswordsByContext = false;
    s.detectLikelyPasswords = false;
    s.hideFromScreenSharing = false;
    s.keepConcealedItems = true;
    s.pasteFormatting = PasteFormatting::asCopied;
    s.useDestinationFont = true;
    // The tab and the quotes need escaping in JSON, so this also tests that the custom text
    // survives it.
    s.mergeSeparator = MergeSeparator::custom("\t\"|\"");
    s.stackEndBehaviour = StackEndBehaviour::keepLastPasted;
    // Letters outside ASCII check that names are written and read with the same encoding.
    s.aiApps = {{"x.y", "Ünï"}};
    s.labelBundleBlocks = false;
    s.removeChatTimestamps = false;
    s.removeChatSenderNames = true;
    s.stripTrackingParameters = false;
    // The helper's rules are complete, so the results can be dereferenced directly.
    s.customCleanupRules = {*CleanupRule::fromJson(QJsonDocument::fromJson(ruleJson(kId1, "one")).object()),
                            *CleanupRule::fromJson(QJsonDocument::fromJson(ruleJson(kId2, "two")).object())};
    // Gives the second rule an application scope and turns it off, so that both scope forms and
    // both enabled states go through the encoder.
    s.customCleanupRules[1].scope = CleanupRule::Scope::forApp(kSlack);
    s.customCleanupRules[1].isEnabled = false;
    s.cleanOnSystemPaste = false;
    s.pollingMode = PollingMode::fast;
    s.echoWindowSeconds = 0;
    const QByteArray bytes = s.toJson();
    EXPECT_TRUE(QJsonDocument::fromJson(bytes).object().value("secretExpirySeconds").isNull());
    EXPECT_EQ(VimoSettings::fromJson(bytes), s);
}

TEST(VimoSettingsMigration, VersionOneRecordGainsOnlyTheNewPresets) {
    const auto decoded = VimoSettings::fromJson(
        R"({"appPresetsVersion":1,"protectedApps":[{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"}],
            "ignoredApps":[{"bundleID":"com.lastpass.lastpassmacdesktop","name":"My LastPass"}],"aiApps":[]})");
    ASSERT_TRUE(decoded);
    const VimoSettings migrated = decoded->migratingAppPresets();
    EXPECT_EQ(migrated.appPresetsVersion, 2);

    // Expected additions are taken from the preset table in its own order. Existing entries come
    // first, and presets from version 1 that the user no longer has are not brought back.
    QList<AppRef> expectedProtected{kSlack};
    for (const AppPreset& p : AppPresets::protectedApps())
        if (p.since == 2)
            expectedProtected.append(p.app);
    EXPECT_EQ(migrated.protectedApps, expectedProtected);
    EXPECT_EQ(migrated.protectedApps.size(), 14); // Slack and the thirteen version-2 presets

    // An entry already present keeps its place and its name; the version-1 presets stay removed.
    EXPECT_EQ(ids(migrated.ignoredApps),
              (QStringList{"com.lastpass.lastpassmacdesktop", "in.sinew.Enpass-Desktop", "me.proton.pass.electron",
                           "com.nordsec.nordpass", "com.keepersecurity.passwordmanager"}));
    // Presets are matched by identifier, not by name, so the user's own label is kept.
    EXPECT_EQ(migrated.ignoredApps.first().name, "My LastPass");
    // An empty list still gains the four entries introduced in version 2, but not the older ones.
    EXPECT_EQ(ids(migrated.aiApps),
              (QStringList{"com.openai.codex", "ai.perplexity.macv3", "com.google.GeminiMacOS", "com.glean.desktop"}));

    // Nothing else changes.
    VimoSettings rest = migrated;
    // Puts back the three lists and the version, the fields that migration may touch. Any other
    // difference left in the record then makes the comparison fail.
    rest.protectedApps = decoded->protectedApps;
    rest.ignoredApps = decoded->ignoredApps;
    rest.aiApps = decoded->aiApps;
    rest.appPresetsVersion = 1;
    EXPECT_EQ(rest, *decoded);
    // And it runs once.
    EXPECT_EQ(migrated.migratingAppPresets(), migrated);
}

TEST(VimoSettingsMigration, AnApplicationAlreadyListedUnderItsLinuxIdIsNotAddedAgain) {
    const auto decoded = VimoSettings::fromJson(
        R"({"appPresetsVersion":1,"protectedApps":[{"bundleID":"zoom","name":"Zoom"}],
            "ignoredApps":[{"bundleID":"org.keepassxc.KeePassXC","name":"KeePassXC"},
                           {"bundleID":"proton-pass","name":"Proton Pass"}],"aiApps":[]})");
    ASSERT_TRUE(decoded);
    const VimoSettings migrated = decoded->migratingAppPresets();
    // The stored entry "zoom" stands for the same application as the preset "us.zoom.xos".
    // Comparing identifiers literally would list it twice.
    EXPECT_FALSE(ids(migrated.protectedApps).contains("us.zoom.xos"));
    EXPECT_EQ(migrated.protectedApps.first(), (AppRef{"zoom", "Zoom"}));
    // Shows that the skip applies to the matching application alone and that other version-2
    // presets are still appended.
    EXPECT_TRUE(ids(migrated.protectedApps).contains("ru.keepcoder.Telegram"));
    // Two stored entries plus four additions. The Proton Pass preset is left out because
    // "proton-pass" already covers it, and the stored entries keep their Linux identifiers.
    EXPECT_EQ(ids(migrated.ignoredApps),
              (QStringList{"org.keepassxc.KeePassXC", "proton-pass", "com.lastpass.lastpassmacdesktop",
                           "in.sinew.Enpass-Desktop", "com.nordsec.nordpass", "com.keepersecurity.passwordmanager"}));
}

TEST(VimoSettingsMigration, VersionZeroOrBelowAddsEveryPreset) {
    VimoSettings s;
    // At version 0 the version-1 presets count as new too, so both generations are added.
    s.appPresetsVersion = 0;
    s.protectedApps.clear();
    s.ignoredApps = {{"com.bitwarden.desktop", "Bitwarden"}};
    const VimoSettings migrated = s.migratingAppPresets();
    // The list started empty, so the result has to match the full default list in order as well as
    // content.
    EXPECT_EQ(migrated.protectedApps, AppRefDefaults::defaultProtected());
    // Bitwarden is itself one of the ten presets, so the total is 10 and not 11, and it stays
    // first where the user had it.
    EXPECT_EQ(migrated.ignoredApps.size(), 10);
    EXPECT_EQ(migrated.ignoredApps.first().bundleID, "com.bitwarden.desktop");
    EXPECT_EQ(migrated.appPresetsVersion, 2);
}

TEST(VimoSettingsMigration, NewerVersionIsLeftAlone) {
    VimoSettings s;
    // A version above 2 is neither lowered nor given presets, so a record written with a newer
    // preset list keeps its shortened list.
    s.appPresetsVersion = 5;
    s.protectedApps = {kSlack};
    EXPECT_EQ(s.migratingAppPresets(), s);
    // Version 2 counts as already migrated. The protected list still holds just Slack and must not
    // be filled up.
    s.appPresetsVersion = 2;
    EXPECT_EQ(s.migratingAppPresets(), s);
}

TEST(VimoSettingsMigration, AppendingSkipsKnownAndRepeatedIdentifiers) {
    const QList<AppRef> list{{"a", "A"}, {"b", "B"}};
    const QList<AppRef> added{{"b", "Other B"}, {"c", "C"}, {"c", "C again"}, {"d", "D"}};
    // The new entries are the first argument and the existing list the second. "b" is already
    // known and keeps its name, and of the two "c" entries the first one wins.
    EXPECT_EQ(VimoSettings::appending(added, list), (QList<AppRef>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}}));
    EXPECT_EQ(VimoSettings::appending({}, list), list);
}

TEST(VimoSettingsLimits, ReadersGetSafeArithmetic) {
    struct Case {
        const char* what;
        std::function<void(VimoSettings&)> edit;
        qint64 maxItems;
        // The storage limit in bytes, at 1048576 bytes per MB: the default of 250 gives 262144000.
        qint64 bytes;
        // Seconds derived from days, so 7 days become 604800. No value means no age limit.
        std::optional<double> age;
        std::optional<double> expiry;
        double echo;
    } cases[] = {
        {"defaults", [](VimoSettings&) {}, 200, 262'144'000, std::nullopt, 600, 2},
        {"in range",
         [](VimoSettings& s) {
             // Values inside their ranges must pass through with nothing but the unit conversion.
             s.maxItems = 50;
             s.storageLimitMB = 2048;
             s.maxAgeDays = 7;
             s.secretExpirySeconds = 60;
             s.echoWindowSeconds = 5;
         },
         50, 2048LL * 1'048'576, 604'800, 60, 5},
        {"zero and below",
         [](VimoSettings& s) {
             // Zero means something different for each reader: the item limit rises to 1, storage
             // and expiry return to their defaults, the age limit disappears, and an echo window
             // of zero is a valid setting that stays zero.
             s.maxItems = 0;
             s.storageLimitMB = 0;
             s.maxAgeDays = 0;
             s.secretExpirySeconds = 0;
             s.echoWindowSeconds = 0;
         },
         1, 262'144'000, std::nullopt, 600, 0},
        {"negative",
         [](VimoSettings& s) {
             // Differs from the zero case in the echo window, which returns to its default of 2
             // seconds when negative. INT64_MIN also checks that no reader multiplies or negates
             // before testing the range.
             s.maxItems = -5;
             s.storageLimitMB = INT64_MIN;
             s.maxAgeDays = INT64_MIN;
             s.secretExpirySeconds = INT64_MIN;
             s.echoWindowSeconds = INT64_MIN;
         },
         1, 262'144'000, std::nullopt, 600, 2},
        {"huge",
         [](VimoSettings& s) {
             // The item limit stops at 10000. The others stop at maxima that keep the conversions
             // to bytes and seconds from overflowing.
             s.maxItems = 50'000;
             s.storageLimitMB = INT64_MAX;
             s.maxAgeDays = INT64_MAX;
             s.secretExpirySeconds = INT64_MAX;
             s.echoWindowSeconds = INT64_MAX;
         },
         10'000, VimoSettings::kMaxStorageLimitMB * 1'048'576, double(VimoSettings::kMaxAgeDays * 86'400), 1e12, 1e12},
        {"never expire", [](VimoSettings& s) { s.secretExpirySeconds = std::nullopt; }, 200, 262'144'000, std::nullopt,
         std::nullopt, 2},
    };
    for (const Case& c : cases) {
        // The fields are set without going through the decoder, so the readers have to enforce the
        // ranges themselves. The decoder, for its part, keeps an item count of 0 as stored and
        // leaves the correction to the reader.
        VimoSettings s;
        c.edit(s);
        EXPECT_EQ(s.maxItemsLimit(), c.maxItems) << c.what;
        EXPECT_EQ(s.storageLimitBytes(), c.bytes) << c.what;
        // A separate check on the sign, because an overflowing multiplication would typically show
        // up as a negative or zero byte count.
        EXPECT_GT(s.storageLimitBytes(), 0) << c.what;
        EXPECT_EQ(s.maxAgeLimitSeconds(), c.age) << c.what;
        EXPECT_EQ(s.secretExpiryInterval(), c.expiry) << c.what;
        EXPECT_EQ(s.echoWindowInterval(), c.echo) << c.what;
    }
}

TEST(VimoSettingsDecoding, ReportsWhatItCouldNotCarry) {
    struct Case {
        const char* text;
        // Names the top-level keys whose stored value was not fully carried into the record: wrong
        // types, out-of-range numbers, lists with bad elements and unknown keys. A null is not
        // reported, even for a setting that cannot be empty, and neither is a missing key. A list
        // with two bad elements is named once.
        QStringList unread;
    } cases[] = {
        {"{}", {}},
        {R"({"maxAgeDays":null,"showInDock":null,"secretExpirySeconds":null})", {}},
        {R"({"maxItems":500,"panelPosition":"center","customCleanupRules":[]})", {}},
        {R"({"maxItems":"500"})", {"maxItems"}},
        {R"({"appPresetsVersion":"2"})", {"appPresetsVersion"}},
        {R"({"panelPosition":"bottom","pollingMode":7})", {"panelPosition", "pollingMode"}},
        {R"({"protectedApps":[{"bundleID":"x"}]})", {"protectedApps"}},
        {R"({"customCleanupRules":[1,2]})", {"customCleanupRules"}},
        {R"({"customCleanupRules":"none"})", {"customCleanupRules"}},
        {R"({"secretExpirySeconds":"600"})", {"secretExpirySeconds"}},
        {R"({"storageLimitMB":0,"echoWindowSeconds":-1})", {"storageLimitMB", "echoWindowSeconds"}},
        {R"({"maxAgeDays":0})", {"maxAgeDays"}},
        {R"({"newerSetting":true})", {"newerSetting"}},
    };
    for (const Case& c : cases) {
        QStringList unread;
        // Unreadable keys do not make decoding fail. The call still returns a record, and the list
        // is an extra result beside it.
        ASSERT_TRUE(VimoSettings::fromJson(c.text, &unread)) << c.text;
        // Both sides are sorted because the order in which keys are reported is not part of the
        // contract.
        unread.sort();
        QStringList expected = c.unread;
        expected.sort();
        EXPECT_EQ(unread.join(","), expected.join(",")) << c.text;
    }
    QStringList unread;
    // Whatever the encoder writes for the defaults must be fully readable again. A key known to
    // the encoder but not to the decoder would be reported here as unknown.
    VimoSettings::fromJson(VimoSettings::defaults().toJson(), &unread);
    EXPECT_TRUE(unread.isEmpty()) << unread.join(",").toStdString();
}
