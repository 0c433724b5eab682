/*
 * Pins the stored JSON form of a cleanup rule and its equality. One valid, application-scoped rule
 * is the common starting point: tests decode it, encode it back, or change one thing in a copy and
 * check whether decoding still succeeds. Decoding is all or nothing, so a single bad key yields no
 * rule instead of one filled with defaults. Changing the stored form means changing the starting
 * rule and the table of edits together.
 */
#include "Models/CleanupRule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Kept in upper case because that is the form the encoder has to write, and the round trip
// compares it literally.
const char* kId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Holds all seven keys with valid values. The scope names its case by its only key, and "_0" wraps
// the application carried by that case.
QJsonObject validRule() {
    return QJsonObject{
        {"id", kId},
        {"name", "Slack footer"},
        {"scope", QJsonObject{{"app", QJsonObject{{"_0", QJsonObject{{"bundleID", "com.tinyspeck.slackmacgap"},
                                                                     {"name", "Slack"}}}}}}},
        {"matchKind", "regex"},
        {"pattern", "\\s+$"},
        {"replacement", "$1"},
        {"isEnabled", true},
    };
}

// Only a top-level object survives: an array or text that fails to parse becomes an empty object.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(CleanupRuleJson, DecodesAnApplicationScopedRule) {
    const auto rule = CleanupRule::fromJson(validRule());
    // Stops the test here when decoding fails, because the checks below dereference the optional.
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->idString(), kId);
    EXPECT_EQ(rule->name, "Slack footer");
    ASSERT_FALSE(rule->scope.isAnyApp());
    EXPECT_EQ(*rule->scope.app, (AppRef{"com.tinyspeck.slackmacgap", "Slack"}));
    EXPECT_EQ(rule->matchKind, CleanupRule::MatchKind::regex);
    EXPECT_EQ(rule->pattern, "\\s+$");
    EXPECT_EQ(rule->replacement, "$1");
    EXPECT_TRUE(rule->isEnabled);
}

TEST(CleanupRuleJson, EncodesTheSevenKeysAndRoundTrips) {
    CleanupRule rule;
    // Starts from the lower-case form, so the upper-case comparison below shows that the encoder
    // sets the case itself.
    rule.id = QUuid::fromString(QString(kId).toLower());
    rule.name = "any";
    rule.scope = CleanupRule::Scope::anyApp();
    rule.matchKind = CleanupRule::MatchKind::text;
    rule.pattern = "utm_";
    rule.replacement = "";
    rule.isEnabled = false;
    const QJsonObject o = rule.toJson();
    EXPECT_EQ(o.size(), 7);
    EXPECT_EQ(o.value("id").toString(), kId); // canonical upper-case form
    EXPECT_EQ(o.value("scope").toObject(), (QJsonObject{{"anyApp", QJsonObject{}}}));
    EXPECT_EQ(o.value("matchKind").toString(), "text");
    // Compares with a JSON false instead of calling toBool(), which would also give false if the
    // key were missing.
    EXPECT_EQ(o.value("isEnabled"), QJsonValue(false));
    EXPECT_EQ(CleanupRule::fromJson(o), rule);

    const auto scoped = CleanupRule::fromJson(validRule());
    ASSERT_TRUE(scoped);
    // Compares the whole object, so an added, dropped or renamed key in the encoder shows up here
    // for the application scope too.
    EXPECT_EQ(scoped->toJson(), validRule());
}

// Each row makes one edit to a valid rule, so a wrong result points at that edit alone. The rows
// that still decode show what is tolerated: an extra key, a lower-case or all-zero id and the
// other scope.
TEST(CleanupRuleJson, AnyProblemFailsTheWholeRule) {
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        bool decodes;
    } cases[] = {
        {"valid", [](QJsonObject&) {}, true},
        {"extra key ignored", [](QJsonObject& o) { o["note"] = 1; }, true},
        {"lower-case id", [](QJsonObject& o) { o["id"] = QString(kId).toLower(); }, true},
        {"nil id", [](QJsonObject& o) { o["id"] = "00000000-0000-0000-0000-000000000000"; }, true},
        {"any-app scope",
         [](QJsonObject& o) {
             o["scope"] = QJsonObject{{"anyApp", QJsonObject{}}};
         },
         true},
        {"no isEnabled", [](QJsonObject& o) { o.remove("isEnabled"); }, false},
        {"no id", [](QJsonObject& o) { o.remove("id"); }, false},
        {"no name", [](QJsonObject& o) { o.remove("name"); }, false},
        {"no pattern", [](QJsonObject& o) { o.remove("pattern"); }, false},
        {"no replacement", [](QJsonObject& o) { o.remove("replacement"); }, false},
        {"no scope", [](QJsonObject& o) { o.remove("scope"); }, false},
        {"no matchKind", [](QJsonObject& o) { o.remove("matchKind"); }, false},
        {"matchKind Regex", [](QJsonObject& o) { o["matchKind"] = "Regex"; }, false},
        {"matchKind number", [](QJsonObject& o) { o["matchKind"] = 0; }, false},
        {"isEnabled as 1", [](QJsonObject& o) { o["isEnabled"] = 1; }, false},
        {"isEnabled as text", [](QJsonObject& o) { o["isEnabled"] = "true"; }, false},
        {"pattern null", [](QJsonObject& o) { o["pattern"] = QJsonValue(); }, false},
        {"id with braces", [](QJsonObject& o) { o["id"] = QString("{%1}").arg(kId); }, false},
        {"id without hyphens", [](QJsonObject& o) { o["id"] = QString(kId).remove('-'); }, false},
        {"id not hex", [](QJsonObject& o) { o["id"] = "0F8FAD5B-D9CB-469F-A165-70867728950G"; }, false},
        {"id hyphen misplaced", [](QJsonObject& o) { o["id"] = "0F8FAD5BD-9CB-469F-A165-70867728950E"; }, false},
        {"id number", [](QJsonObject& o) { o["id"] = 5; }, false},
        {"scope two keys",
         [](QJsonObject& o) {
             // toObject() returns a copy, so the edited scope has to be stored back. It then holds
             // both "app" and "anyApp", and with two cases named the scope is ambiguous and is
             // rejected.
             QJsonObject s = o["scope"].toObject();
             s["anyApp"] = QJsonObject{};
             o["scope"] = s;
         },
         false},
        {"scope empty", [](QJsonObject& o) { o["scope"] = QJsonObject{}; }, false},
        {"scope unknown case",
         [](QJsonObject& o) {
             // The case name is matched exactly: "anyapp" is not "anyApp".
             o["scope"] = QJsonObject{{"anyapp", QJsonObject{}}};
         },
         false},
        {"scope text", [](QJsonObject& o) { o["scope"] = "anyApp"; }, false},
        {"anyApp not an object",
         [](QJsonObject& o) {
             // The value of "anyApp" must be an object, even though that object carries nothing.
             o["scope"] = QJsonObject{{"anyApp", true}};
         },
         false},
        {"app without _0",
         [](QJsonObject& o) {
             o["scope"] = QJsonObject{{"app", QJsonObject{}}};
         },
         false},
        {"app without name",
         [](QJsonObject& o) {
             // The application inside the scope needs both its keys, and its failure fails the
             // whole rule.
             o["scope"] = QJsonObject{{"app", QJsonObject{{"_0", QJsonObject{{"bundleID", "com.x"}}}}}};
         },
         false},
    };
    for (const Case& c : cases) {
        // A fresh rule for each row keeps one edit from leaking into the next.
        QJsonObject o = validRule();
        c.edit(o);
        EXPECT_EQ(CleanupRule::fromJson(o).has_value(), c.decodes) << c.what;
    }
    // A value that is not an object, such as text or null, is refused as well.
    EXPECT_FALSE(CleanupRule::fromJson(QJsonValue("rule")));
    EXPECT_FALSE(CleanupRule::fromJson(QJsonValue()));
}

TEST(CleanupRuleJson, ScopeFromTheDocumentsExample) {
    const QJsonValue scope = json(R"({"app":{"_0":{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"}}})");
    QJsonObject o = validRule();
    o["scope"] = scope;
    ASSERT_TRUE(CleanupRule::fromJson(o));
    // Both cases are well formed here, so the rejection comes from naming two at once and not from
    // a bad value.
    o["scope"] = json(R"({"anyApp":{}, "app":{"_0":{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"}}})");
    EXPECT_FALSE(CleanupRule::fromJson(o));
}

// Eight edits cover the seven fields, because the scope is changed twice: once to the other case
// and once only in the application's name. The starting rule has an application scope, the regex
// kind and is enabled, so each edit really changes something. A new field in the rule needs its
// own edit here.
TEST(CleanupRuleEquality, EverySevenFieldsCount) {
    const CleanupRule base = *CleanupRule::fromJson(validRule());
    std::function<void(CleanupRule&)> edits[] = {
        [](CleanupRule& r) { r.id = QUuid::createUuid(); },
        [](CleanupRule& r) { r.name += "x"; },
        [](CleanupRule& r) { r.scope = CleanupRule::Scope::anyApp(); },
        [](CleanupRule& r) { r.scope.app->name = "Slack2"; }, // same bundle, different name: different scope
        [](CleanupRule& r) { r.matchKind = CleanupRule::MatchKind::text; },
        [](CleanupRule& r) { r.pattern += "x"; },
        [](CleanupRule& r) { r.replacement += "x"; },
        [](CleanupRule& r) { r.isEnabled = false; },
    };
    for (auto& edit : edits) {
        // Works on a copy so that the edits do not add up: each one has to break equality alone.
        CleanupRule other = base;
        edit(other);
        EXPECT_NE(other, base);
    }
    // Two scopes without an application are equal even when built separately.
    EXPECT_EQ(CleanupRule::Scope::anyApp(), CleanupRule::Scope::anyApp());
}
