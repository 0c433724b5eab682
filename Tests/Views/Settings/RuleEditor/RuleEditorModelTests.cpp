/*
 * Checks the model behind the rule editor: when a rule may be saved, what makeRule returns, how
 * ticks in the application chooser become one scope, and when the preview is recalculated. The
 * fixture builds each editor on a fake clock and a fake application listing, so a test decides how
 * time passes and in which order scans finish. Reads of that clock also serve as the sign that a
 * preview was worked out again.
 */
#include "Views/Settings/Logic/RuleEditorModel.h"

#include "AppListFakes.h"
#include "FakeMonotonicTime.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vimo;
using Kind = RuleEditorModel::Preview::Kind;
using Match = CleanupRule::MatchKind;

namespace {

AppRef app(const char* id, const char* name) {
    return {QString::fromUtf8(id), QString::fromUtf8(name)};
}

class RuleEditorTest : public ::testing::Test {
protected:
    std::unique_ptr<RuleEditorModel> editor(std::optional<CleanupRule> rule = std::nullopt) {
        // Uses whatever clock the fixture holds at the time of the call, so a test that wants
        // another one must replace time before it calls editor().
        return std::make_unique<RuleEditorModel>(std::move(rule), RegexBudget(time, 0.1), listing);
    }
    std::shared_ptr<test::FakeMonotonicTime> time = test::FakeMonotonicTime::still();
    test::FakeAppListing listing;
};

TEST_F(RuleEditorTest, ANewEditorStartsEmptyAsARegularExpressionForAnyApp) {
    auto e = editor();
    EXPECT_TRUE(e->isNew());
    EXPECT_TRUE(e->isEnabled());
    // A new rule has its id from the start, before anything is saved.
    EXPECT_FALSE(e->id().isNull());
    EXPECT_EQ(e->matchKind(), Match::regex);
    EXPECT_FALSE(e->scopeApp());
    EXPECT_FALSE(e->canSave());
    EXPECT_FALSE(e->validationMessage());
    EXPECT_EQ(e->preview().kind, Kind::noPattern);
}

TEST_F(RuleEditorTest, SaveNeedsANameAndAValidPattern) {
    struct Case {
        const char* name;
        const char* pattern;
        Match kind;
        bool canSave;
        std::optional<QString> message;
    };
    // An open parenthesis is ordinary text for the text kind but an error for a regex. An empty
    // pattern and a name of only whitespace block saving without a message; the message is for a
    // regex that was typed and does not compile.
    const QList<Case> cases{
        {"Tidy", "(", Match::text, true, std::nullopt},
        {"Tidy", "(", Match::regex, false, QStringLiteral("This pattern isn’t valid: a parenthesis is not closed.")},
        {"Tidy", "", Match::regex, false, std::nullopt}, // blocked, but nothing to say yet
        {"Tidy", "", Match::text, false, std::nullopt},
        {" \n\t", "a", Match::text, false, std::nullopt},
        {"Tidy", "a+", Match::regex, true, std::nullopt},
    };
    for (const Case& c : cases) {
        auto e = editor();
        e->setName(QString::fromUtf8(c.name));
        e->setMatchKind(c.kind);
        e->setPattern(QString::fromUtf8(c.pattern));
        EXPECT_EQ(e->canSave(), c.canSave) << c.name << " / " << c.pattern;
        EXPECT_EQ(e->validationMessage(), c.message) << c.pattern;
    }
}

TEST_F(RuleEditorTest, MakeRuleTrimsOnlyTheNameAndKeepsAnEditedRulesIdentity) {
    CleanupRule stored{
        QUuid::createUuid(), "Old", CleanupRule::Scope::forApp(app("slack", "Slack")), Match::text, "x", "y", false};
    auto e = editor(stored);
    EXPECT_FALSE(e->isNew());
    // With nothing edited the rule comes back equal in all that its comparison covers, so opening
    // and saving does not alter it.
    EXPECT_EQ(e->makeRule(), stored);

    e->setName(QStringLiteral("  New name \n"));
    e->setReplacement(QStringLiteral("y  "));
    e->setScopeApp(std::nullopt);
    const CleanupRule made = e->makeRule();
    EXPECT_EQ(made.id, stored.id);
    // The editor was never told to change this, so a rule that was switched off stays off after an
    // edit.
    EXPECT_FALSE(made.isEnabled);
    EXPECT_EQ(made.name, QStringLiteral("New name"));
    EXPECT_EQ(made.replacement, QStringLiteral("y  "));
    EXPECT_TRUE(made.scope.isAnyApp());
}

TEST_F(RuleEditorTest, ChosenAppTakesOneApplicationFromTheTicks) {
    const QList<AppListModel::Entry> entries{{app("a", "A"), false}, {app("b", "B"), true}, {app("c", "C"), false}};
    struct Case {
        const char* what;
        QSet<QString> selection;
        std::optional<AppRef> previous;
        std::optional<AppRef> expected;
    };
    // The order of entries decides, not the set, which has none. With a, b and c ticked and a
    // chosen before, a is dropped as the old choice and b is the first of the rest. In the
    // unchanged case the result carries the catalog's name "B", not the old one.
    const QList<Case> cases{
        {"nothing ticked", {}, app("a", "A"), std::nullopt},
        {"first in picker order", {"c", "b"}, std::nullopt, app("b", "B")},
        {"unchanged", {"b"}, app("b", "old name"), app("b", "B")},
        {"a new tick wins", {"a", "b", "c"}, app("a", "A"), app("b", "B")},
        {"unknown ids ignored", {"zzz"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuleEditorModel::chosenApp(c.selection, c.previous, entries), c.expected) << c.what;
}

TEST_F(RuleEditorTest, ChooseAppOffersTheCurrentAppEvenWhenTheCatalogLacksIt) {
    CleanupRule stored{
        QUuid::createUuid(), "R", CleanupRule::Scope::forApp(app("gone", "Gone")), Match::text, "x", "", true};
    auto e = editor(stored);
    e->loadCatalog();
    // The second request makes the first one stale. The answers then arrive in reverse, index 1
    // before index 0, and only the newer one may fill the chooser.
    e->loadCatalog();
    listing.answer(1, {{app("d", "Dee"), true}});
    listing.answer(0, {{app("stale", "Stale"), false}}); // an older scan finishing late changes nothing
    EXPECT_EQ(e->chooserEntries(), (QList<AppListModel::Entry>{{app("d", "Dee"), true}, {app("gone", "Gone"), false}}));

    e->chooseApp({QStringLiteral("gone")});
    EXPECT_EQ(e->scopeApp(), app("gone", "Gone"));
    // Ticking d while gone is still ticked moves the choice to d, since gone is the previous
    // application. The chooser acts as a single choice although it passes a set.
    e->chooseApp({QStringLiteral("gone"), QStringLiteral("d")});
    EXPECT_EQ(e->scopeApp(), app("d", "Dee"));
    e->chooseApp({});
    EXPECT_FALSE(e->scopeApp());
}

TEST_F(RuleEditorTest, ThePreviewIsWorkedOutOncePerChangeNotPerRead) {
    auto e = editor();
    QSignalSpy previewChanged(e.get(), &RuleEditorModel::previewChanged);
    e->setPattern(QStringLiteral("a"));
    e->setSample(QStringLiteral("banana"));
    e->setReplacement(QStringLiteral("b"));
    EXPECT_EQ(e->preview().kind, Kind::changed);
    // The count is taken after a preview has been read, so a later rise can only come from new
    // work. A hundred reads, a new name and an identical sample must leave it as it is.
    const int reads = time->reads();
    for (int i = 0; i < 100; ++i)
        (void)e->preview();
    e->setName(QStringLiteral("Name"));
    e->setSample(QStringLiteral("banana"));
    EXPECT_EQ(time->reads(), reads);

    e->setMatchKind(Match::text);
    EXPECT_GT(time->reads(), reads);
    EXPECT_EQ(e->preview().kind, Kind::changed);
    EXPECT_EQ(previewChanged.count(), 4); // pattern, sample, replacement, match kind: not the name or a same sample
}

TEST_F(RuleEditorTest, APreviewThatRunsOutOfTimeSaysSo) {
    // The jumping clock uses up the 0.1 budget in steps of 0.05, so the timeout does not hang on
    // the speed of the machine.
    time = test::FakeMonotonicTime::jumping(0.05);
    auto e = editor();
    e->setPattern(QStringLiteral("(a+)+b"));
    e->setSample(QString(28, QLatin1Char('a')) + QLatin1Char('c'));
    EXPECT_EQ(e->preview().kind, Kind::timedOut);
    // A timeout does not stick. The new pattern finds the final c, and the empty replacement
    // removes it, which counts as a change.
    e->setPattern(QStringLiteral("c"));
    EXPECT_EQ(e->preview().kind, Kind::changed);
}

} // namespace
