/*
 * Exercises the panel's multi-selection, which holds item ids, an anchor row and a base set of
 * ids. Row numbers are turned into ids through the list order passed with each call, so the
 * selection belongs to items and outlives a reordering. A toggle remembers the ids selected before
 * it as the base and puts the anchor on its row. An extension then flips the rows between anchor
 * and target against that base, which is why a shrinking range gives rows back.
 */
#include "Views/Panel/Logic/PanelSelection.h"

#include <gtest/gtest.h>
#include <variant>

using namespace vimo;

namespace {

// Rows 0 to 9 list the items 100 to 109.
QList<qint64> order(int n = 10) {
    QList<qint64> ids;
    for (int i = 0; i < n; ++i)
        ids << 100 + i;
    return ids;
}

// Lets the expected ids be written as row numbers: rows({3, 5}) gives 103 and 105, matching
// order().
QSet<qint64> rows(std::initializer_list<int> indexes) {
    QSet<qint64> ids;
    for (int i : indexes)
        ids << 100 + i;
    return ids;
}

struct Toggle {
    int index;
};
struct Extend {
    int to;
    int cursor;
};
using Step = std::variant<Toggle, Extend>;

// The steps run in order on an empty selection; the other fields are what it must hold after the
// last one.
struct Case {
    const char* name;
    QList<Step> steps;
    QSet<qint64> ids;
    std::optional<int> anchor;
    QSet<qint64> base;
};

} // namespace

TEST(PanelSelection, StartsEmpty) {
    const PanelSelection s;
    EXPECT_TRUE(s.ids.isEmpty());
    EXPECT_FALSE(s.anchor);
    EXPECT_TRUE(s.base.isEmpty());
    EXPECT_EQ(s, PanelSelection{});
}

TEST(PanelSelection, ToggleAndExtendSequences) {
    // Take the flipping case: toggling 4 and then 6 leaves ids {4, 6}, anchor 6 and base {4}.
    // Extending to 3 covers rows 3 to 6 and flips them against {4}, so 4 drops out and {3, 5, 6}
    // remain. Extending to 5 covers 5 and 6 only, so 4 returns. The cursor matters just while
    // there is no anchor: in the last case the range starts at 5, not at cursor 0.
    const QList<Case> cases{
        {"toggle adds a row and anchors there", {Toggle{4}}, rows({4}), 4, {}},
        {"toggling twice gives back the ids but keeps the anchor", {Toggle{4}, Toggle{4}}, {}, 4, rows({4})},
        {"extend without anchor starts at the cursor", {Extend{5, 3}}, rows({3, 4, 5}), 3, {}},
        {"extending back past the anchor", {Extend{5, 3}, Extend{1, 3}}, rows({1, 2, 3}), 3, {}},
        {"a range flips against the base", {Toggle{4}, Toggle{6}, Extend{3, 6}}, rows({3, 5, 6}), 6, rows({4})},
        {"shrinking gives back what the range had covered",
         {Toggle{4}, Toggle{6}, Extend{3, 6}, Extend{5, 6}},
         rows({4, 5, 6}),
         6,
         rows({4})},
        {"invalid cursor starts the range at the target", {Extend{7, -1}}, rows({7}), 7, {}},
        {"cursor beyond the list starts at the target", {Extend{2, 10}}, rows({2}), 2, {}},
        {"toggle below the first row does nothing", {Toggle{-1}}, {}, std::nullopt, {}},
        {"toggle past the last row does nothing", {Toggle{2}, Toggle{10}}, rows({2}), 2, {}},
        {"extend to an invalid row does nothing", {Toggle{2}, Extend{10, 2}, Extend{-1, 2}}, rows({2}), 2, {}},
        {"a toggle after a range begins a new one",
         {Extend{2, 0}, Toggle{5}, Extend{7, 0}},
         rows({0, 1, 2, 5, 6, 7}),
         5,
         rows({0, 1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSelection s;
        for (const Step& step : c.steps) {
            if (const auto* t = std::get_if<Toggle>(&step))
                s.toggle(t->index, order());
            else if (const auto* e = std::get_if<Extend>(&step))
                s.extend(e->to, e->cursor, order());
        }
        EXPECT_EQ(s.ids, c.ids);
        EXPECT_EQ(s.anchor, c.anchor);
        EXPECT_EQ(s.base, c.base);
    }
}

TEST(PanelSelection, SelectionFollowsItemsAcrossReordering) {
    PanelSelection s;
    s.toggle(1, order()); // item 101
    QList<qint64> reordered = order();
    std::reverse(reordered.begin(), reordered.end()); // item 101 is now row 8
    EXPECT_TRUE(s.contains(101));
    // Row 8 of the new order is the item selected as row 1 before, so this toggle removes it.
    s.toggle(8, reordered);
    EXPECT_FALSE(s.contains(101));
}

TEST(PanelSelection, AnchorKeptFromALongerListIsClampedNotReadPastTheEnd) {
    PanelSelection s;
    s.toggle(8, order()); // anchor 8, base empty
    s.extend(1, 1, order(4));
    // The range runs from the last row that still exists (3) to 1, flipping against the empty base.
    EXPECT_EQ(s.ids, rows({1, 2, 3}));
    // Clamping applies to the range being computed; the stored anchor keeps its old value.
    EXPECT_EQ(s.anchor, 8);
}

TEST(PanelSelection, OrderedKeepsListOrderAndEveryOccurrence) {
    PanelSelection s;
    // Item 1 occurs twice in the list and is returned twice, while 2 is left out.
    s.ids = {3, 1};
    QList<ClipItem> items;
    for (qint64 id : {1, 2, 3, 1}) {
        ClipItem i;
        i.id = id;
        items << i;
    }
    QList<qint64> got;
    for (const ClipItem& i : s.ordered(items))
        got << i.id;
    EXPECT_EQ(got, QList<qint64>({1, 3, 1}));
    EXPECT_TRUE(s.ordered({}).isEmpty());
}

TEST(PanelSelection, EqualityComparesAllThreeFields) {
    PanelSelection a;
    a.toggle(2, order());
    PanelSelection b = a;
    EXPECT_EQ(a, b);
    // Each difference is made on a copy of a, so one field at a time has to break the equality.
    b.base = {7};
    EXPECT_NE(a, b);
    b = a;
    b.anchor = 3;
    EXPECT_NE(a, b);
    b = a;
    b.ids << 7;
    EXPECT_NE(a, b);
}
