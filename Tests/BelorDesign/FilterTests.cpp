/*
 * Checks the plain logic behind three pieces of interface: the search over settings sections, the
 * filter and bulk selection of an app list, and the step counter of an onboarding flow. The
 * helpers build a fresh small list on each call and reduce a result to its ids, so one comparison
 * covers both which rows remain and their order. The bulk actions are fed with the filter's
 * output, which is how a selection gets limited to the rows on screen. No widget or window is
 * created.
 */
#include "BelorDesign/Components/BelorAppPickerLogic.h"
#include "BelorDesign/Components/BelorOnboardingState.h"
#include "BelorDesign/Components/BelorSettingsSectionFilter.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {
// The last section has a blank title and no keywords, so it can appear only when the query trims
// to nothing.
QList<BelorSettingsSection> sections() {
    return {{"general", "General", "gearshape", {"launch", "hotkey"}},
            {"history", "History", "clock", {"storage", "retention"}},
            {"privacy", "Privacy", "lock", {"secrets", "ignored apps"}},
            {"empty", "", "questionmark", {}}};
}
QStringList ids(const QList<BelorSettingsSection>& list) {
    QStringList out;
    for (const auto& s : list)
        out << s.id;
    return out;
}
QList<BelorAppPickerItem> apps() {
    return {{"org.gnome.Terminal", "Terminal", "org.gnome.Terminal", {}, true},
            {"firefox", "Firefox", "firefox", {}, false},
            {"code", "Visual Studio Code", "code", {}, false}};
}
QStringList appIds(const QList<BelorAppPickerItem>& list) {
    QStringList out;
    for (const auto& s : list)
        out << s.id;
    return out;
}
} // namespace

TEST(BelorSettingsSectionFilter, TrimsLowercasesAndSearchesKeywords) {
    struct Case {
        QString query;
        QStringList expected;
    };
    // The query "a" shows which fields count: it finds "General" and "Privacy" by title and
    // "History" through the keyword "storage". It leaves out the last section although
    // "questionmark" contains an a, so the symbol name is not searched.
    const Case cases[] = {
        {"", {"general", "history", "privacy", "empty"}},
        {" \n\t ", {"general", "history", "privacy", "empty"}},
        {"  GEN \n", {"general"}},
        {"stor", {"history"}},
        {"a", {"general", "history", "privacy"}}, // order of the list
        {"zzz", {}},
        {"IGNORED", {"privacy"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(BelorSettingsSectionFilter::filter(sections(), c.query)), c.expected) << c.query.toStdString();
}

TEST(BelorAppPickerLogic, FilterMatchesNameOrDetailCaseInsensitively) {
    EXPECT_EQ(appIds(BelorAppPickerLogic::filter(apps(), "   ")),
              QStringList({"org.gnome.Terminal", "firefox", "code"}));
    EXPECT_EQ(appIds(BelorAppPickerLogic::filter(apps(), "  fire ")), QStringList({"firefox"}));
    // The name "Terminal" does not contain this text; the row is found through
    // "org.gnome.Terminal".
    EXPECT_EQ(appIds(BelorAppPickerLogic::filter(apps(), "GNOME")), QStringList({"org.gnome.Terminal"}));
    EXPECT_EQ(appIds(BelorAppPickerLogic::filter(apps(), "studio code")), QStringList({"code"}));
    EXPECT_TRUE(BelorAppPickerLogic::filter(apps(), "fïrefox").isEmpty()); // accents still differ
}

TEST(BelorAppPickerLogic, BulkActionsTouchOnlyTheVisibleRows) {
    // "not-a-row" stands for a selected id that no row shows. Both bulk actions must carry it
    // through unchanged.
    const QSet<QString> start{"code", "not-a-row"};
    const auto visible = BelorAppPickerLogic::filter(apps(), "fire");
    EXPECT_EQ(BelorAppPickerLogic::selectAll(start, visible), (QSet<QString>{"code", "not-a-row", "firefox"}));
    EXPECT_EQ(BelorAppPickerLogic::deselectAll(start, apps()), (QSet<QString>{"not-a-row"}));
    // The only visible row, firefox, was not selected, so there is nothing to remove and code
    // stays selected although it is filtered out.
    EXPECT_EQ(BelorAppPickerLogic::deselectAll(start, visible), start);
    const auto once = BelorAppPickerLogic::toggle("firefox", start);
    EXPECT_TRUE(once.contains("firefox"));
    EXPECT_EQ(BelorAppPickerLogic::toggle("firefox", once), start);
}

TEST(BelorOnboardingState, BarFollowsTheStep) {
    BelorOnboardingState five{5, 0};
    EXPECT_FALSE(five.showsBack());
    EXPECT_EQ(five.forwardTitle(), "Continue");
    EXPECT_EQ(five.dotCount(), 5);
    EXPECT_TRUE(five.isCurrentDot(0));
    EXPECT_FALSE(five.goBack());
    // Steps count from zero, so four advances lead from step 0 to step 4, the last of five.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(five.advance());
    EXPECT_EQ(five.currentStep, 4);
    EXPECT_TRUE(five.showsBack());
    EXPECT_EQ(five.forwardTitle(), "Get Started");
    EXPECT_FALSE(five.advance());
    EXPECT_TRUE(five.goBack());
    EXPECT_EQ(five.forwardTitle(), "Continue");

    BelorOnboardingState one{1, 0};
    EXPECT_EQ(one.forwardTitle(), "Get Started");
    EXPECT_FALSE(one.showsBack());
    EXPECT_EQ(one.dotCount(), 1);
    // With a count of zero or below there is no further step, so the title is that of a last step,
    // and the number of dots stops at 0 instead of going negative.
    BelorOnboardingState none{0, 0};
    EXPECT_EQ(none.forwardTitle(), "Get Started");
    EXPECT_EQ(none.dotCount(), 0);
    BelorOnboardingState negative{-3, 0};
    EXPECT_EQ(negative.dotCount(), 0);
    EXPECT_EQ(negative.forwardTitle(), "Get Started");
}
