// The Privacy, Paste and Cleanup pane models over a real settings store on user defaults that count writes.
#include "Views/Settings/Logic/CleanupSettingsModel.h"
#include "Views/Settings/Logic/PasteSettingsModel.h"
#include "Views/Settings/Logic/PrivacySettingsModel.h"

#include "AppListFakes.h"
#include "FakeMonotonicTime.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsPaneFakes.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// The settings store saves under this key, so counting its entries in the fake's write log counts
// saves of the settings.
const QString kKey = QString::fromLatin1(SettingsStore::kSettingsKey);

// The member order matters: the store needs the defaults, and the models in the derived fixtures
// take references to the store, the listing and the install checker. C++ destroys derived members
// first, so a model can still write to the store while it is being destroyed.
class PaneModelTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store{defaults};
    test::FakeAppListing listing;
    test::FakeInstallChecker installed;
    // This counts from the start of the test and includes the test's own store.update() calls.
    // Tests that prepare settings therefore take a `before` value and compare the difference.
    qsizetype writes() const { return defaults->writes().count(kKey); }
};

// --- Privacy

class PrivacyModelTest : public PaneModelTest {
protected:
    // The model is given a pointer to this history, so the history is declared first and outlives
    // it.
    test::SettingsHistory history;
    PrivacySettingsModel model{store, listing, installed, &history};
};

TEST_F(PrivacyModelTest, AllowlistTextCountsClips) {
    EXPECT_EQ(PrivacySettingsModel::allowlistText(0), QStringLiteral("0 clips"));
    EXPECT_EQ(PrivacySettingsModel::allowlistText(1), QStringLiteral("1 clip"));
    EXPECT_EQ(PrivacySettingsModel::allowlistText(2), QStringLiteral("2 clips"));
    EXPECT_EQ(PrivacySettingsModel::allowlistText(12345), QStringLiteral("12345 clips"));
}

TEST_F(PrivacyModelTest, TheCountIsReadWhenAskedAndAgainAfterAReset) {
    history.count = 3;
    EXPECT_EQ(model.allowlistText(), QStringLiteral("0 clips")) << "nothing read before the pane is shown";
    model.readAllowlistCount();
    EXPECT_EQ(model.allowlistText(), QStringLiteral("3 clips"));
    history.count = 1; // marked in the panel meanwhile: seen on the next read only
    EXPECT_EQ(model.allowlistCount(), 3);
    // The model still holds the 3 it read earlier while the history holds 1. After the reset it
    // has to show 0, so neither older number may remain.
    model.resetAllowlist();
    EXPECT_EQ(history.resets, 1);
    EXPECT_EQ(model.allowlistText(), QStringLiteral("0 clips"));
    EXPECT_FALSE(model.allowlistError());
    EXPECT_EQ(writes(), 0) << "the allowlist is not a setting";
}

// A failed read or reset is said, not passed off as an empty list.
TEST_F(PrivacyModelTest, AFailedReadOrResetIsShownAsAnError) {
    history.count = 2;
    history.failRead = true;
    model.readAllowlistCount();
    EXPECT_EQ(model.allowlistCount(), 0);
    EXPECT_EQ(model.allowlistError(), PrivacySettingsModel::allowlistReadError());
    // The error lasts only until a read succeeds: the next one brings the count back to 2 and
    // clears it.
    history.failRead = false;
    model.readAllowlistCount();
    EXPECT_EQ(model.allowlistCount(), 2);
    EXPECT_FALSE(model.allowlistError());

    // Only the reset fails here, so the count that is read after it succeeds and stays 2. A
    // successful read cleared the error a moment ago, but this one must leave the reset's error
    // standing.
    history.failReset = true;
    model.resetAllowlist();
    EXPECT_EQ(model.allowlistCount(), 2) << "read again after the reset";
    EXPECT_EQ(model.allowlistError(), PrivacySettingsModel::allowlistResetError());
}

TEST_F(PrivacyModelTest, TheExpiryBindingShowsTheNearestOptionAndStoresSeconds) {
    // The binding is taken once and used for the whole test. It reads the store on each get(), so
    // it also shows changes that were not made through it.
    SettingsBinding<SecretExpiryOption> expiry = model.expiryBinding();
    EXPECT_EQ(expiry.get(), SecretExpiryOption::tenMinutes);
    // A stored number need not match an option. 900 is 300 s above ten minutes, and get() maps it
    // there while the stored value stays 900.
    store.update([](VimoSettings& s) { s.secretExpirySeconds = 900; });
    EXPECT_EQ(expiry.get(), SecretExpiryOption::tenMinutes) << "900 s ties 600 and 1800: the shorter";
    EXPECT_EQ(store.snapshot().secretExpirySeconds, 900) << "reading writes nothing";
    const qsizetype before = writes();
    // "Never" is stored as an absent value and not as a number of seconds, so code that reads the
    // setting has to handle nullopt.
    expiry.set(SecretExpiryOption::never);
    EXPECT_EQ(store.snapshot().secretExpirySeconds, std::nullopt);
    EXPECT_EQ(expiry.get(), SecretExpiryOption::never);
    expiry.set(SecretExpiryOption::twentyFourHours);
    EXPECT_EQ(store.snapshot().secretExpirySeconds, 86400);
    // The two writes counted below are the change to nullopt and the change to 86400 (24 × 3600).
    // The repeated set equals what is stored and adds none.
    expiry.set(SecretExpiryOption::twentyFourHours);
    EXPECT_EQ(writes(), before + 2) << "the same option again writes nothing";
}

TEST_F(PrivacyModelTest, TheScreenSharingFieldIsKeptAndEditedThroughItsBinding) {
    SettingsBinding<bool> sharing = model.screenSharingBinding();
    EXPECT_TRUE(sharing.get());
    sharing.set(false);
    EXPECT_FALSE(store.snapshot().hideFromScreenSharing);
}

TEST_F(PrivacyModelTest, AResetOfTheSettingsIsReadAgainByTheListsAndBindings) {
    // Only apps named here count as installed, and the visible list shows only installed ones. "a"
    // is therefore visible once it is stored, while the default entries are not.
    installed.names = {{"a", "Alpha"}};
    model.ignoredApps().apply({}); // nothing installed of the defaults: unchanged
    store.update([](VimoSettings& s) {
        s.ignoredApps = {{"a", "Alpha"}};
        s.secretExpirySeconds = 60;
    });
    int changes = 0;
    QObject::connect(&model, &SettingsPaneModel::changed, [&] { ++changes; });
    EXPECT_EQ(model.ignoredApps().visibleApps(), (QList<AppRef>{{"a", "Alpha"}}));
    store.resetToDefaults();
    // This is a lower bound: a reset has to be announced, but the number of signals it takes is
    // left open.
    EXPECT_GE(changes, 1);
    EXPECT_EQ(model.expiryBinding().get(), SecretExpiryOption::tenMinutes);
    EXPECT_EQ(store.snapshot().ignoredApps, AppRefDefaults::defaultIgnored());
    // The stored list and the visible list differ here. The reset put the default apps back into
    // the store, but none of them is in installed.names, so nothing is shown.
    EXPECT_TRUE(model.ignoredApps().visibleApps().isEmpty());
}

// --- Paste

class PasteModelTest : public PaneModelTest {
protected:
    // The model's limit on writes while typing runs on this clock, so time passes only when a test
    // calls advance(), which takes seconds. It is declared before the model, which uses it.
    test::ManualClock clock;
    PasteSettingsModel model{store, listing, installed, clock};
    // This reads the store and not the model. The two can differ while typed text waits to be
    // written.
    MergeSeparator stored() const { return store.snapshot().mergeSeparator; }
};

TEST_F(PasteModelTest, SelectSeparatorStoresFixedOnesAndKeepsOrMakesACustomText) {
    using C = SeparatorChoice;
    // Each step first puts its own `before` into the store, so the steps do not depend on each
    // other or on their order.
    struct Step {
        const char* what;
        MergeSeparator before;
        C choice;
        MergeSeparator after;
    } steps[] = {
        {"a fixed one", MergeSeparator::newLine(), C::comma, MergeSeparator::comma()},
        {"custom from fixed gets the default", MergeSeparator::space(), C::custom, MergeSeparator::custom(" | ")},
        {"custom keeps its own text", MergeSeparator::custom(" / "), C::custom, MergeSeparator::custom(" / ")},
        {"an empty custom gets the default", MergeSeparator::custom(""), C::custom, MergeSeparator::custom(" | ")},
        {"fixed drops the text", MergeSeparator::custom(" / "), C::blankLine, MergeSeparator::blankLine()},
    };
    for (const Step& s : steps) {
        store.update([&](VimoSettings& v) { v.mergeSeparator = s.before; });
        model.selectSeparator(s.choice);
        EXPECT_EQ(stored(), s.after) << s.what;
        EXPECT_EQ(model.separatorChoice(), s.choice) << s.what;
    }
    // Comma after a custom text, then Custom… again: the default, not the earlier text.
    store.update([](VimoSettings& v) { v.mergeSeparator = MergeSeparator::custom(" / "); });
    // Storing comma replaces the whole separator, its text included. The model keeps no copy of "
    // / ", so the next custom choice has nothing to return to and takes " | ".
    model.selectSeparator(C::comma);
    model.selectSeparator(C::custom);
    EXPECT_EQ(stored(), MergeSeparator::custom(" | "));
    const qsizetype before = writes();
    model.selectSeparator(C::custom);
    model.separatorBinding().set(C::custom);
    EXPECT_EQ(writes(), before) << "the value already stored writes nothing";
}

TEST_F(PasteModelTest, TheCustomTextIsStoredAsTypedAnEmptyOneToo) {
    EXPECT_EQ(model.customSeparatorText(), QString()) << "a fixed separator has no text";
    EXPECT_FALSE(model.showsCustomSeparator());
    // The separator is still a fixed one at this point, so the edit also switches the choice to
    // custom. No call to selectSeparator() is needed first.
    model.editCustomSeparator(QStringLiteral("  ;\t "));
    EXPECT_EQ(stored(), MergeSeparator::custom("  ;\t ")) << "the first keystroke is written at once, untrimmed";
    EXPECT_TRUE(model.showsCustomSeparator());
    // One second is well past the 100 ms limit, so the next edit is again written at once and can
    // be checked without another advance.
    clock.advance(1);
    model.editCustomSeparator(QString());
    EXPECT_EQ(stored(), MergeSeparator::custom(""));
    EXPECT_EQ(model.separatorChoice(), SeparatorChoice::custom) << "an empty text stays custom";
    EXPECT_EQ(model.customSeparatorText(), QString());
    // An empty text survives typing but not a new choice of custom, which replaces it with the
    // default.
    model.selectSeparator(SeparatorChoice::custom);
    EXPECT_EQ(model.customSeparatorText(), QStringLiteral(" | "));
}

// Each write makes capture prepare the clipboard again: typing writes at most once per 100 ms, and the last text
// always lands.
TEST_F(PasteModelTest, FastTypingIsWrittenAtMostOncePer100MillisecondsAndTheLastTextLands) {
    const qsizetype before = writes();
    QString typed;
    for (const char c : QByteArray("abcdefghij")) {
        typed += QLatin1Char(c);
        model.editCustomSeparator(typed);
        // Between writes the store lags behind, so the model has to answer with the waiting text.
        // A field that showed the stored text instead would lose characters under the user's
        // hands.
        EXPECT_EQ(model.customSeparatorText(), typed) << "the model reads as typed";
        clock.advance(0.03);
    }
    // 10 keystrokes over 300 ms: at 0, 100, 200 and 300 ms.
    EXPECT_LE(writes() - before, 4);
    // The lower bound shows that text is saved along the way and not only once typing stops. A
    // range is used because ten floating-point steps of 0.03 need not add up to exactly 0.3, which
    // decides whether the last write falls inside the loop.
    EXPECT_GE(writes() - before, 3);
    // This runs past any wait still open, so the full text is stored and nothing is left pending.
    clock.advance(0.2);
    EXPECT_EQ(stored(), MergeSeparator::custom(typed));
    EXPECT_FALSE(model.hasPendingCustomSeparator());
}

TEST_F(PasteModelTest, APendingTextIsWrittenBeforeAChoiceAndWhenTheModelGoes) {
    // The clock does not move between the two edits: "a" is written at once, and "ab" falls within
    // the 100 ms and has to wait.
    model.editCustomSeparator(QStringLiteral("a"));
    model.editCustomSeparator(QStringLiteral("ab"));
    ASSERT_TRUE(model.hasPendingCustomSeparator());
    // The waiting text has to be written before the choice is applied. A choice made on the stored
    // "a" would keep that text and lose "ab".
    model.selectSeparator(SeparatorChoice::custom);
    EXPECT_EQ(stored(), MergeSeparator::custom("ab")) << "Custom… keeps the text just typed";

    // This ends the earlier wait, so "x" is written at once and "xy" waits in the fixture's model
    // while a second model writes to the same store.
    clock.advance(1);
    model.editCustomSeparator(QStringLiteral("x"));
    model.editCustomSeparator(QStringLiteral("xy"));
    {
        // "first" is written at once and "last" waits. The clock stands still until the block
        // ends, so no timer can store "last": the model's destructor has to do it.
        PasteSettingsModel other(store, listing, installed, clock);
        other.editCustomSeparator(QStringLiteral("first"));
        other.editCustomSeparator(QStringLiteral("last"));
    }
    EXPECT_EQ(stored(), MergeSeparator::custom("last")) << "nothing typed is lost when the window goes";
}

// --- Cleanup

class CleanupModelTest : public PaneModelTest {
protected:
    // The regex budget is measured on fake time, so a slow machine does not use it up and change a
    // result.
    CleanupSettingsModel model{store, listing, RegexBudget(test::FakeMonotonicTime::still(), 0.1)};

    // Each call makes a new id, so two rules with equal names and patterns are still different
    // rules. Tests that need a shared id copy a rule instead.
    static CleanupRule rule(const char* name, const char* pattern, bool enabled = true) {
        CleanupRule r;
        r.id = QUuid::createUuid();
        r.name = QString::fromUtf8(name);
        r.matchKind = CleanupRule::MatchKind::text;
        r.pattern = QString::fromUtf8(pattern);
        r.replacement = QStringLiteral("x");
        r.isEnabled = enabled;
        return r;
    }
    // This replaces the whole list directly in the store, as a change made outside the model
    // would, and it counts as a write.
    void storeRules(const QList<CleanupRule>& rules) {
        store.update([&](VimoSettings& s) { s.customCleanupRules = rules; });
    }
    QList<CleanupRule> rules() const { return store.snapshot().customCleanupRules; }
    // No event loop runs in these tests, so objects passed to deleteLater() stay alive until their
    // deferred delete events are sent. The null receiver sends them for all objects.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(CleanupModelTest, AddFillInAndSaveAppendsTheRuleSwitchedOn) {
    const CleanupRule first = rule("first", "a");
    storeRules({first});
    model.beginAdd();
    ASSERT_NE(model.editor(), nullptr);
    EXPECT_TRUE(model.editor()->isNew());
    model.editor()->setName(QStringLiteral("  Dashes  "));
    model.editor()->setMatchKind(CleanupRule::MatchKind::text);
    model.editor()->setPattern(QStringLiteral("--"));
    model.editor()->setReplacement(QStringLiteral("— "));
    // The id is read before saving, because saveEditor() closes the editor and model.editor() is
    // null afterwards.
    const QUuid id = model.editor()->id();
    model.saveEditor();
    EXPECT_EQ(model.editor(), nullptr) << "saving closes the editor";
    ASSERT_EQ(rules().size(), 2);
    EXPECT_EQ(rules()[0], first);
    EXPECT_EQ(rules()[1].id, id);
    // The name is trimmed on saving, while the replacement keeps its trailing space, since that
    // space is part of the text the rule puts in.
    EXPECT_EQ(rules()[1].name, QStringLiteral("Dashes"));
    EXPECT_EQ(rules()[1].replacement, QStringLiteral("— ")) << "kept as typed";
    EXPECT_TRUE(rules()[1].isEnabled);
    EXPECT_TRUE(rules()[1].scope.isAnyApp());
}

TEST_F(CleanupModelTest, EditAndSaveKeepsThePositionTheIdAndTheSwitch) {
    // The edited rule sits in the middle and is switched off. Appending it would move it to index
    // 2, and building it anew with the default switch would turn it on, so either mistake shows
    // below.
    const QList<CleanupRule> stored = {rule("one", "1"), rule("two", "2", false), rule("three", "3")};
    storeRules(stored);
    model.beginEdit(stored[1]);
    model.editor()->setPattern(QStringLiteral("22"));
    model.saveEditor();
    ASSERT_EQ(rules().size(), 3);
    EXPECT_EQ(rules()[1].id, stored[1].id);
    EXPECT_EQ(rules()[1].pattern, QStringLiteral("22"));
    EXPECT_FALSE(rules()[1].isEnabled) << "the editor leaves the switch as it was";
    EXPECT_EQ(rules()[0], stored[0]);
    EXPECT_EQ(rules()[2], stored[2]);

    // An unchanged edit persists nothing and still closes.
    const qsizetype before = writes();
    model.beginEdit(rules()[0]);
    model.saveEditor();
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(model.editor(), nullptr);
}

TEST_F(CleanupModelTest, SavingARuleWhoseIdHasGoneAppendsIt) {
    const CleanupRule gone = rule("gone", "g");
    storeRules({gone, rule("kept", "k")});
    model.beginEdit(gone);
    storeRules({rules()[1]}); // deleted elsewhere while the editor was open
    // The rule is looked up by id in the list as it is now, not by the position it had when the
    // editor opened. Index 0 now holds "kept", which a save by position would overwrite.
    model.saveEditor();
    ASSERT_EQ(rules().size(), 2);
    EXPECT_EQ(rules()[1].id, gone.id);
}

TEST_F(CleanupModelTest, SaveDoesNothingWhileTheRuleCannotBeSaved) {
    // Each case breaks one condition and keeps the others valid: a name that is empty once
    // trimmed, an empty pattern, and a group that is never closed.
    struct Case {
        const char* what;
        const char* name;
        CleanupRule::MatchKind kind;
        const char* pattern;
    } cases[] = {
        {"a name of spaces", "   ", CleanupRule::MatchKind::text, "a"},
        {"an empty pattern", "n", CleanupRule::MatchKind::text, ""},
        {"an invalid expression", "n", CleanupRule::MatchKind::regex, "("},
    };
    for (const Case& c : cases) {
        // The refused editor of the previous case is still open, and beginAdd() replaces it, so
        // each case starts from an empty draft.
        model.beginAdd();
        model.editor()->setName(QString::fromUtf8(c.name));
        model.editor()->setMatchKind(c.kind);
        model.editor()->setPattern(QString::fromUtf8(c.pattern));
        model.saveEditor();
        EXPECT_NE(model.editor(), nullptr) << c.what << ": the editor stays open";
        EXPECT_TRUE(rules().isEmpty()) << c.what;
    }
    model.cancelEditor();
    EXPECT_EQ(model.editor(), nullptr);
    EXPECT_EQ(writes(), 0);
}

TEST_F(CleanupModelTest, DeleteAndEnableMatchById) {
    CleanupRule twin = rule("twin", "t");
    CleanupRule other = rule("other", "o");
    // The copy keeps twin's id, so the list holds that id at indexes 0 and 2.
    CleanupRule copy = twin;
    copy.name = QStringLiteral("hand-edited copy");
    storeRules({twin, other, copy});

    // A row may pass a rule that is out of date. Only its id may be used to find the stored rule,
    // and its other fields must not be written back.
    CleanupRule drawn = twin;
    drawn.name = QStringLiteral("as the row was drawn");
    model.setEnabled(false, drawn);
    EXPECT_FALSE(rules()[0].isEnabled) << "only the first rule with the id";
    EXPECT_EQ(rules()[0].name, QStringLiteral("twin")) << "no other field changes";
    EXPECT_TRUE(rules()[2].isEnabled);

    const qsizetype before = writes();
    model.setEnabled(true, rule("unknown", "u"));
    model.setEnabled(false, drawn);
    EXPECT_EQ(writes(), before) << "no such rule, or no change: nothing written";

    // setEnabled() stops at the first match, but remove() takes out indexes 0 and 2 and leaves
    // only `other`.
    model.remove(drawn);
    EXPECT_EQ(rules(), (QList<CleanupRule>{other})) << "both rules with the id go";
}

TEST_F(CleanupModelTest, ANewEditorReplacesTheOpenOneAndScopesReadAsTheirApp) {
    model.beginAdd();
    RuleEditorModel* first = model.editor();
    // QPointer becomes null when its object is destroyed, so the deletion can be checked without
    // touching the old pointer.
    QPointer<RuleEditorModel> watch(first);
    model.beginEdit(rule("r", "p"));
    // This comparison comes before settle(): while the replaced editor still exists, the new one
    // cannot have the same address.
    EXPECT_NE(model.editor(), first);
    EXPECT_FALSE(model.editor()->isNew());
    settle();
    EXPECT_TRUE(watch.isNull()) << "the replaced editor is gone";

    CleanupRule scoped = rule("s", "p");
    scoped.scope = CleanupRule::Scope::forApp({"com.tinyspeck.slackmacgap", "Slack"});
    EXPECT_EQ(CleanupSettingsModel::scopeText(scoped), QStringLiteral("Slack"));
    EXPECT_EQ(CleanupSettingsModel::scopeText(rule("a", "p")), QStringLiteral("Any app"));
}

} // namespace
