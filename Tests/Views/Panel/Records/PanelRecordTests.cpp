/*
 * Checks the value semantics of the plain records the panel is drawn from: rows, sections, empty
 * states, status, banners and hints. Most tests take one value, alter a copy in a single respect
 * and expect the two to differ. Identity is tested apart from equality: a row keeps its item's id
 * and a section its kind's name while their contents change.
 */
#include "Views/Panel/Logic/PanelBanner.h"
#include "Views/Panel/Logic/PanelEmptyState.h"
#include "Views/Panel/Logic/PanelHint.h"
#include "Views/Panel/Logic/PanelRow.h"
#include "Views/Panel/Logic/PanelSection.h"
#include "Views/Panel/Logic/PanelStatus.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {
// Baseline for the comparisons. Two calls give equal rows, so a difference found later comes from
// the change applied to one of them.
PanelRow row() {
    PanelRow r;
    r.item.id = 42;
    r.item.title = QStringLiteral("hello");
    r.index = 0;
    r.shortcutNumber = 1;
    r.icon = PanelRowIcon::symbol(QStringLiteral("text.alignleft"));
    r.title = QStringLiteral("hello");
    return r;
}
} // namespace

TEST(PanelRecords, RowEqualityComparesEveryFieldIncludingTheItem) {
    const PanelRow a = row();
    EXPECT_EQ(a.id(), 42);
    struct Change {
        const char* name;
        std::function<void(PanelRow&)> apply;
    };
    // The two icon changes split the comparison: "icon case" keeps the string and changes only the
    // sort of icon, while "icon value" keeps the sort and changes the string. Both must make the
    // rows unequal.
    const QList<Change> changes{
        {"copy count", [](PanelRow& r) { r.item.copyCount = 2; }},
        {"pin state", [](PanelRow& r) { r.item.isPinned = true; }},
        {"index", [](PanelRow& r) { r.index = 1; }},
        {"highlights",
         [](PanelRow& r) {
             r.highlights = {{0, 1}};
         }},
        {"monospaced", [](PanelRow& r) { r.isMonospaced = true; }},
        {"shortcut", [](PanelRow& r) { r.shortcutNumber.reset(); }},
        {"icon case", [](PanelRow& r) { r.icon = PanelRowIcon::swatch(QStringLiteral("text.alignleft")); }},
        {"icon value", [](PanelRow& r) { r.icon = PanelRowIcon::symbol(QStringLiteral("doc")); }},
        {"thumbnail item", [](PanelRow& r) { r.icon = PanelRowIcon::thumbnail(7); }},
        {"title", [](PanelRow& r) { r.title = QStringLiteral("hello!"); }},
        {"detail", [](PanelRow& r) { r.detail = QStringLiteral("1 × 1"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // A new copy for each change keeps an earlier change from hiding a field that is not
        // compared. No change touches item.id, so the id must still be 42.
        PanelRow b = row();
        c.apply(b);
        EXPECT_NE(a, b);
        EXPECT_EQ(b.id(), 42);
    }
    // Without this, the thumbnail change above would also pass if thumbnail icons never compared
    // equal to anything.
    EXPECT_EQ(PanelRowIcon::thumbnail(7), PanelRowIcon::thumbnail(7));
}

TEST(PanelRecords, SectionIdentityIsTheKindsNameWhateverItsTitle) {
    const PanelSection one{PanelSectionKind::results, QStringLiteral("1 result"), {row()}};
    PanelSection two = one;
    // The result count is part of the title, so it changes while the section stays the same one:
    // equal ids, unequal values.
    two.title = QStringLiteral("2 results");
    EXPECT_EQ(one.id(), two.id());
    EXPECT_NE(one, two);
    const QList<std::pair<PanelSectionKind, const char*>> names{{PanelSectionKind::pinned, "pinned"},
                                                                {PanelSectionKind::recent, "recent"},
                                                                {PanelSectionKind::results, "results"},
                                                                {PanelSectionKind::stack, "stack"}};
    // Title and rows are left empty here, so the id can only come from the kind.
    for (const auto& [kind, name] : names)
        EXPECT_EQ((PanelSection{kind, {}, {}}.id()), QLatin1String(name));
}

TEST(PanelRecords, EmptyStateCarriesTheSearchedTextOnlyForNoResults) {
    EXPECT_EQ(PanelEmptyState{}, PanelEmptyState::none());
    EXPECT_EQ(PanelEmptyState::noResults(QStringLiteral("@Notes foo")).searched, QStringLiteral("@Notes foo"));
    EXPECT_NE(PanelEmptyState::noResults(QStringLiteral("a")), PanelEmptyState::noResults(QStringLiteral("b")));
    // A search without text is still a different state from an empty history, so the case counts
    // as well as the text.
    EXPECT_NE(PanelEmptyState::noResults(QString()), PanelEmptyState::noHistory());
}

TEST(PanelRecords, DefaultStatusIsTheValueThatRaisesNoBanner) {
    const PanelStatus s;
    EXPECT_TRUE(s.accessibilityTrusted);
    EXPECT_EQ(s.pasteboardAccess, PasteboardAccessState::allowed);
    EXPECT_FALSE(s.secureInputActive);
    EXPECT_FALSE(s.secureInputAppName);
    EXPECT_EQ(s.captureStatus, CaptureStatus::running);
    PanelStatus named = s;
    // The app name counts in the comparison even while secureInputActive is false.
    named.secureInputAppName = QStringLiteral("Terminal");
    EXPECT_NE(s, named);
}

TEST(PanelRecords, BannerAndHintCompareEveryField) {
    const PanelBanner a{PanelBanner::Kind::accessibility, PanelBanner::Tone::warning, QStringLiteral("hand.raised"),
                        QStringLiteral("m"), QStringLiteral("Open")};
    PanelBanner b = a;
    b.buttonTitle.reset();
    EXPECT_NE(a, b);
    // Starting again from a leaves the tone as the only difference in the second comparison.
    b = a;
    b.tone = PanelBanner::Tone::danger;
    EXPECT_NE(a, b);
    EXPECT_EQ(a, PanelBanner(a));
    // The same two keys in another order make a different hint.
    EXPECT_NE((PanelHint{{QStringLiteral("⌘"), QStringLiteral("↩")}, QStringLiteral("Paste")}),
              (PanelHint{{QStringLiteral("↩"), QStringLiteral("⌘")}, QStringLiteral("Paste")}));
}
