/*
 * Checks how a rule and a sample become a preview: first which kind it is, then the two lists of
 * pieces, one for the sample with its matches flagged and one for the result with its replacements
 * flagged, and last their rich text. Most tests go through RuleEditorModel::evaluate with a fresh
 * budget on a still clock. The piece lists are compared whole, so the way text is split is part of
 * what they pin down.
 */
#include "Views/Settings/Logic/RuleEditorModel.h"
#include "Views/Settings/Logic/RulePreview.h"

#include "AppListFakes.h"
#include "FakeMonotonicTime.h"

#include <gtest/gtest.h>

using namespace vimo;
using Kind = RuleEditorModel::Preview::Kind;
using Match = CleanupRule::MatchKind;
using Piece = RulePreview::Piece;

namespace {

// A piece with the flag off is text the rule left alone. With the flag on it is a match in the
// original list or a replacement in the result list.
Piece same(const char* t) {
    return {QString::fromUtf8(t), false};
}
Piece changed(const char* t) {
    return {QString::fromUtf8(t), true};
}

CleanupRule rule(Match kind, const char* pattern, const char* replacement,
                 CleanupRule::Scope scope = CleanupRule::Scope::anyApp()) {
    return {QUuid::createUuid(), "R", scope, kind, QString::fromUtf8(pattern), QString::fromUtf8(replacement), true};
}

// The clock stands still, so the 0.1 limit is not used up and the results do not depend on the
// speed of the machine.
RegexBudget budget() {
    return RegexBudget(test::FakeMonotonicTime::still(), 0.1);
}

RuleEditorModel::Preview evaluate(const CleanupRule& r, const char* sample) {
    return RuleEditorModel::evaluate(r, QString::fromUtf8(sample), budget());
}

TEST(RulePreviewTest, PreviewKindsFollowThePatternAndWhatTheRuleChanged) {
    struct Case {
        const char* what;
        CleanupRule rule;
        const char* sample;
        Kind expected;
    };
    // The kind follows the outcome and not just the search: replacing a with a in "banana" finds
    // three matches but changes nothing, so it counts as noMatch. A rule limited to one
    // application is still applied, because the sample has no source of its own.
    const QList<Case> cases{
        {"empty pattern", rule(Match::regex, "", "x"), "abc", Kind::noPattern},
        {"invalid regex", rule(Match::regex, "(", "x"), "abc", Kind::invalidPattern},
        {"text kind takes any pattern", rule(Match::text, "(", "x"), "a(b", Kind::changed},
        {"empty sample", rule(Match::regex, "a", "x"), "", Kind::noMatch},
        {"replacement equal to the match", rule(Match::text, "a", "a"), "banana", Kind::noMatch},
        {"nothing found", rule(Match::regex, "z+", ""), "banana", Kind::noMatch},
        {"scoped to one app: the sample counts as from it",
         rule(Match::text, "a", "b", CleanupRule::Scope::forApp({"slack", "Slack"})), "banana", Kind::changed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluate(c.rule, c.sample).kind, c.expected) << c.what;
}

TEST(RulePreviewTest, EveryPreviewButAChangeHasADetailLine) {
    EXPECT_EQ(RuleEditorModel::detailText(Kind::noPattern), QStringLiteral("Enter something to find to see a result."));
    EXPECT_EQ(RuleEditorModel::detailText(Kind::invalidPattern), QStringLiteral("Fix the pattern to see a result."));
    EXPECT_EQ(RuleEditorModel::detailText(Kind::noMatch), QStringLiteral("Nothing in the sample matches."));
    // Only part of this sentence is checked, so its wording may change as long as it says "too
    // long".
    EXPECT_TRUE(RuleEditorModel::detailText(Kind::timedOut)->contains(QStringLiteral("too long")));
    // A change has no detail line at all, an empty optional and not an empty string.
    EXPECT_FALSE(RuleEditorModel::detailText(Kind::changed));
}

TEST(RulePreviewTest, ASwitchedOffRulePreviewsAsIfSwitchedOn) {
    CleanupRule off = rule(Match::text, "a", "b");
    // The editor has to preview a disabled rule as well, or its user could not try it before
    // switching it on.
    off.isEnabled = false;
    test::FakeAppListing listing;
    RuleEditorModel editor(off, budget(), listing);
    editor.setSample(QStringLiteral("banana"));
    EXPECT_EQ(editor.preview().kind, Kind::changed);
}

TEST(RulePreviewTest, TextMatchesAreStruckAndReplacementsMarked) {
    const RuleEditorModel::Preview p = evaluate(rule(Match::text, "a", "b"), "banana");
    ASSERT_EQ(p.kind, Kind::changed);
    // "banana" splits into b, a, n, a, n, a with each a flagged, and the result reads "bbnbnb".
    // The first two pieces of the result are both b but stay apart, because only the second is a
    // replacement.
    EXPECT_EQ(p.changes.original,
              (QList<Piece>{same("b"), changed("a"), same("n"), changed("a"), same("n"), changed("a")}));
    EXPECT_EQ(p.changes.result,
              (QList<Piece>{same("b"), changed("b"), same("n"), changed("b"), same("n"), changed("b")}));
}

TEST(RulePreviewTest, RegexReplacementsAreExpandedAndRemovalsLeaveNoEmptyPieces) {
    const RuleEditorModel::Preview swapped = evaluate(rule(Match::regex, "(\\w+)@(\\w+)", "$2 at $1"), "me@home!");
    // The groups capture me and home, so "$2 at $1" gives "home at me". The piece holds the
    // expanded text, not the template.
    ASSERT_EQ(swapped.kind, Kind::changed);
    EXPECT_EQ(swapped.changes.original, (QList<Piece>{changed("me@home"), same("!")}));
    EXPECT_EQ(swapped.changes.result, (QList<Piece>{changed("home at me"), same("!")}));

    // Each digit is flagged in the original, but an empty replacement adds no piece, so the result
    // has two pieces against four.
    const RuleEditorModel::Preview removed = evaluate(rule(Match::regex, "\\d", ""), "a1b2");
    ASSERT_EQ(removed.kind, Kind::changed);
    EXPECT_EQ(removed.changes.original, (QList<Piece>{same("a"), changed("1"), same("b"), changed("2")}));
    EXPECT_EQ(removed.changes.result, (QList<Piece>{same("a"), same("b")}));
}

TEST(RulePreviewTest, PiecesThatDoNotAddUpToTheCleanedTextGiveWayToIt) {
    // Replacing each a would give "bbnbnb", yet the cleaned text passed in is "other". The cleaned
    // text wins and is shown as one unflagged piece, while the original keeps its six pieces.
    const std::optional<RulePreview> p = RulePreview::make(QStringLiteral("banana"), QStringLiteral("a"), Match::text,
                                                           QStringLiteral("b"), QStringLiteral("other"), budget());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->original.size(), 6);
    EXPECT_EQ(p->result, (QList<Piece>{same("other")}));
    const std::optional<RulePreview> empty = RulePreview::make(QStringLiteral("aa"), QStringLiteral("a"), Match::text,
                                                               QStringLiteral("b"), QString(), budget());
    // The list still holds one empty piece here, so it is not empty itself.
    EXPECT_EQ(empty->result, (QList<Piece>{same("")}));
}

TEST(RulePreviewTest, RichTextEscapesEveryPiece) {
    // The replacement already contains an entity, which must be escaped once more to &amp;amp; so
    // that the user sees the characters that were typed.
    const RuleEditorModel::Preview p = evaluate(rule(Match::text, "<i>", "<b>&amp;</b>"), "<a href=\"x\">1</a><i>2");
    ASSERT_EQ(p.kind, Kind::changed);
    const QString struck = p.changes.struckRichText(Qt::red, Qt::yellow);
    const QString marked = p.changes.highlightedRichText(QColor(0, 0, 255, 64));
    // The rich text has markup of its own for the styling, so the checks look for the particular
    // tags from the input and not for any angle bracket.
    EXPECT_FALSE(struck.contains(QStringLiteral("<a ")));
    EXPECT_FALSE(struck.contains(QStringLiteral("<i>")));
    EXPECT_TRUE(struck.contains(QStringLiteral("&lt;a href=&quot;x&quot;&gt;1&lt;/a&gt;")));
    EXPECT_TRUE(struck.contains(QStringLiteral("line-through")));
    EXPECT_TRUE(marked.contains(QStringLiteral("&lt;b&gt;&amp;amp;&lt;/b&gt;")));
    EXPECT_FALSE(marked.contains(QStringLiteral("<b>")));
}

} // namespace
