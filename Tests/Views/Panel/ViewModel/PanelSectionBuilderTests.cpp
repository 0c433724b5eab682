/*
 * Checks how a fetched list of clip items turns into the panel's sections and rows. Most tests
 * hand PanelSectionBuilder::build a list and a SearchQuery and compare the grouping, running
 * indexes, shortcut numbers or highlights that come back. Two tests call
 * PanelSectionBuilder::section, which makes one section from items, a start index and a search
 * text, so that rows can be checked singly. The tests share no state.
 */
#include "ViewModelFixture.h"
#include "Views/Panel/Logic/PanelSectionBuilder.h"

using namespace vimo;
using namespace vimo::test;

namespace {

// The part of a section that the grouping cases compare, so icons or highlights cannot fail them.
// Entry n of ids and entry n of indexes come from the same row.
struct Shape {
    PanelSectionKind kind;
    QString title;
    QList<qint64> ids;
    QList<int> indexes;
    friend bool operator==(const Shape&, const Shape&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
// It prints kind, title and ids; indexes are compared but not printed.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << caseName(s.kind).toStdString() << " \"" << s.title.toStdString() << "\" ids";
    for (qint64 id : s.ids)
        *os << ' ' << id;
}

QList<Shape> shapes(const QList<PanelSection>& sections) {
    QList<Shape> out;
    for (const PanelSection& s : sections) {
        Shape shape{s.kind, s.title, {}, {}};
        for (const PanelRow& row : s.rows) {
            shape.ids.append(row.id());
            shape.indexes.append(row.index);
        }
        out.append(shape);
    }
    return out;
}

// Row indexes run on across sections instead of starting over: pinned items 2 and 4 take 0 and 1,
// and the first recent row, item 1, gets 2. A section without rows is left out, so an empty list
// gives no sections, even for a search.
TEST(PanelSectionBuilder, GroupsByPinWithoutASearchAndInOneResultsSectionWithOne) {
    const QList<ClipItem> items{textItem(1, QStringLiteral("alpha")), pinned(textItem(2, QStringLiteral("beta"))),
                                textItem(3, QStringLiteral("gamma")), pinned(textItem(4, QStringLiteral("delta")))};
    const SearchQuery none;
    // This query and the next two set one field each: text, application or kind alone is enough to
    // switch to the single results section. Pins no longer matter there, so items 2 and 4 keep
    // their fetched places.
    const SearchQuery text{QStringLiteral("a"), std::nullopt, std::nullopt};
    const SearchQuery app{QString(), QStringLiteral("Editor"), std::nullopt};
    const SearchQuery kind{QString(), std::nullopt, ClipKind::text};
    struct Case {
        const char* name;
        QList<ClipItem> items;
        SearchQuery query;
        QList<Shape> sections;
    } cases[] = {
        {"nothing fetched", {}, none, {}},
        {"nothing fetched for a search", {}, text, {}},
        {"pinned first, both in fetched order",
         items,
         none,
         {{PanelSectionKind::pinned, QStringLiteral("Pinned"), {2, 4}, {0, 1}},
          {PanelSectionKind::recent, QStringLiteral("Recent"), {1, 3}, {2, 3}}}},
        {"no pinned section when none is pinned",
         {items[0], items[2]},
         none,
         {{PanelSectionKind::recent, QStringLiteral("Recent"), {1, 3}, {0, 1}}}},
        {"no recent section when all are pinned",
         {items[1]},
         none,
         {{PanelSectionKind::pinned, QStringLiteral("Pinned"), {2}, {0}}}},
        {"free text",
         items,
         text,
         {{PanelSectionKind::results, QStringLiteral("4 results"), {1, 2, 3, 4}, {0, 1, 2, 3}}}},
        {"an application alone", {items[1]}, app, {{PanelSectionKind::results, QStringLiteral("1 result"), {2}, {0}}}},
        {"a kind alone",
         {items[0], items[3]},
         kind,
         {{PanelSectionKind::results, QStringLiteral("2 results"), {1, 4}, {0, 1}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapes(PanelSectionBuilder::build(c.items, c.query)), c.sections) << c.name;
}

TEST(PanelSectionBuilder, OnlyTheFirstNineRowsAcrossSectionsCarryNumbers) {
    QList<ClipItem> items;
    // Numbering does not restart at the second section: pinned ids 1 to 3 take 1 to 3, the recent
    // ones go on from 4, and ids 10 to 12 lie past the ninth row and carry none.
    for (qint64 id = 1; id <= 12; ++id)
        items.append(id <= 3 ? pinned(textItem(id, QStringLiteral("p"))) : textItem(id, QStringLiteral("r")));
    const QList<PanelSection> sections = PanelSectionBuilder::build(items, SearchQuery{});
    ASSERT_EQ(sections.size(), 2);
    QList<std::optional<int>> numbers;
    for (const PanelSection& s : sections)
        for (const PanelRow& row : s.rows)
            numbers.append(row.shortcutNumber);
    const QList<std::optional<int>> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(sections[1].rows.first().shortcutNumber, 4);
}

TEST(PanelSectionBuilder, HighlightsCountCharactersAndNeverReorder) {
    // An emoji with a skin tone (four UTF-16 units) and an accented letter written with a combining mark (two)
    // stand before the matches: the highlight counts each as one character.
    const QString title = QStringLiteral("\U0001F44D\U0001F3FD a\u0301b x");
    // Ranges are half-open. By characters the title is emoji 0, space 1, accented a 2, b 3, space
    // 4, x 5, which gives {5, 6} for x and {3, 4} for b. In UTF-16 units x would stand at 9 and b
    // at 7.
    struct Case {
        QString text;
        QList<CharacterRange> highlights;
    } cases[] = {
        {QStringLiteral("x"), {{5, 6}}},
        {QStringLiteral("b"), {{3, 4}}},
        {QStringLiteral("q"), {}},
    };
    for (const Case& c : cases) {
        const QList<PanelSection> sections =
            PanelSectionBuilder::build({textItem(1, title)}, SearchQuery{c.text, std::nullopt, std::nullopt});
        // Holds for "q" too: a title without a match keeps its row and merely has no highlights,
        // as the builder does not filter.
        ASSERT_EQ(sections.size(), 1);
        EXPECT_EQ(sections[0].rows[0].highlights, c.highlights) << c.text.toStdString();
    }
    // A better match further down stays where the store put it.
    const QList<PanelSection> ordered = PanelSectionBuilder::build(
        {textItem(1, QStringLiteral("a bit of x somewhere")), textItem(2, QStringLiteral("x"))},
        SearchQuery{QStringLiteral("x"), std::nullopt, std::nullopt});
    EXPECT_EQ(shapes(ordered).first().ids, (QList<qint64>{1, 2}));
    // Without free text nothing is highlighted, even for a kind filter.
    const QList<PanelSection> kindOnly =
        PanelSectionBuilder::build({textItem(1, QStringLiteral("x"))}, SearchQuery{QString(), {}, ClipKind::text});
    EXPECT_TRUE(kindOnly[0].rows[0].highlights.isEmpty());
}

TEST(PanelSectionBuilder, AFullSearchListIsRowForRowWhatEachItemMakesAlone) {
    // 200 results (the fetch's size) are built in parts; every row must still be the one its item makes in its
    // place, numbered and highlighted as on its own.
    QList<ClipItem> items;
    for (qint64 id = 1; id <= 200; ++id)
        items.append(textItem(id, QStringLiteral("note %1 about the report %2").arg(id).arg(id % 7 ? "draft" : "")));
    items[3].kind = ClipKind::link;
    const QString text = QStringLiteral("rep");
    const QList<PanelSection> sections = PanelSectionBuilder::build(items, SearchQuery{text, std::nullopt, {}});
    ASSERT_EQ(sections.size(), 1);
    ASSERT_EQ(sections[0].rows.size(), items.size());
    for (int p = 0; p < int(items.size()); ++p) {
        // Passing p as the start index gives the lone row the index and number of its place in the
        // full list: p = 8 is numbered 9, p = 9 has no number. The title can stay empty because
        // rows alone are compared.
        const PanelSection alone =
            PanelSectionBuilder::section(PanelSectionKind::results, QString(), {items[p]}, p, text);
        EXPECT_EQ(sections[0].rows[p], alone.rows[0]) << "row " << p;
    }
    // Two rows without highlights would also compare equal, so this makes sure that highlighting
    // took place deep in the list.
    EXPECT_FALSE(sections[0].rows[150].highlights.isEmpty());
}

TEST(PanelSectionBuilder, RowsTakeTheirTextRulesAndIcons) {
    auto item = [](qint64 id, ClipKind kind, const QString& title) {
        ClipItem i = textItem(id, title);
        i.kind = kind;
        return i;
    };
    // The recognised text replaces the title: its first line with content, trimmed, is "Quarterly
    // report". Width and height become the detail.
    ClipItem image = item(1, ClipKind::image, QStringLiteral("Image"));
    image.imageWidth = 1920;
    image.imageHeight = 1080;
    image.ocrText = QStringLiteral("\n  Quarterly report  \nsecond line");
    ClipItem remote = item(8, ClipKind::text, QStringLiteral("from the phone"));
    remote.fromRemoteDevice = true;
    // Sensitivity comes before kind: the second image shows a lock, not a thumbnail. A colour gets
    // a swatch if its title reads as one: "#ff8000" does, with the swatch value in upper case and
    // the title unchanged, while "orange-ish" falls back to the palette symbol. Both colours are
    // monospaced.
    struct Case {
        ClipItem item;
        PanelRowIcon icon;
        QString title;
        std::optional<QString> detail;
        bool monospaced;
    } cases[] = {
        {image, PanelRowIcon::thumbnail(1), QStringLiteral("Quarterly report"), QStringLiteral("1920 \u00d7 1080"),
         false},
        {sensitive(item(2, ClipKind::image, QStringLiteral("Image"))), PanelRowIcon::symbol(QStringLiteral("lock")),
         QStringLiteral("Image"), std::nullopt, true},
        {item(3, ClipKind::file, QStringLiteral("report.pdf")), PanelRowIcon::symbol(QStringLiteral("doc")),
         QStringLiteral("report.pdf"), std::nullopt, false},
        {item(4, ClipKind::link, QStringLiteral("https://example.org")), PanelRowIcon::symbol(QStringLiteral("link")),
         QStringLiteral("https://example.org"), std::nullopt, false},
        {item(5, ClipKind::color, QStringLiteral("#ff8000")), PanelRowIcon::swatch(QStringLiteral("#FF8000")),
         QStringLiteral("#ff8000"), std::nullopt, true},
        {item(6, ClipKind::color, QStringLiteral("orange-ish")), PanelRowIcon::symbol(QStringLiteral("paintpalette")),
         QStringLiteral("orange-ish"), std::nullopt, true},
        {item(7, ClipKind::rich, QStringLiteral("Hello")), PanelRowIcon::symbol(QStringLiteral("text.alignleft")),
         QStringLiteral("Hello"), std::nullopt, false},
        {remote, PanelRowIcon::symbol(QStringLiteral("laptopcomputer.and.iphone")), QStringLiteral("from the phone"),
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        const PanelSection s =
            PanelSectionBuilder::section(PanelSectionKind::recent, QStringLiteral("Recent"), {c.item}, 0, QString());
        ASSERT_EQ(s.rows.size(), 1);
        const PanelRow& row = s.rows[0];
        EXPECT_EQ(row.icon, c.icon) << c.item.id;
        EXPECT_EQ(row.title, c.title) << c.item.id;
        EXPECT_EQ(row.detail, c.detail) << c.item.id;
        EXPECT_EQ(row.isMonospaced, c.monospaced) << c.item.id;
    }
}

} // namespace
