/*
 * Checks panel rows and their small thumbnails by drawing them into images and by reading back the
 * geometry, formats, accessible text and signals they give out. The title tests call
 * PanelRowView::title directly on a row and need no widget. The row tests get a view from
 * shownRow, change its state with setMarks or setRow, and then compare what render, geometry or a
 * signal spy reports. Pixel checks take their sample points from geometry where they can, so
 * drawing and measuring are tested against each other. The thumbnail tests pass in their own
 * loader functions, which lets a test decide when an image answer comes, or that it never does.
 */
#include "BelorDesign/Tokens/BelorFont.h"
#include "PanelWidgetFixture.h"
#include "Support/EventLoop.h"
#include "Views/Panel/Logic/CharacterOffsets.h"
#include "Views/Panel/Logic/PanelRowStyle.h"
#include "Views/Panel/QStringPrinter.h"
#include "Views/Panel/Widgets/PanelRowView.h"
#include "Views/Shared/VimoColors.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// One title with its highlights given in both units: a CharacterRange holds start and end in
// characters, with the end left out, while a format range holds start and length in UTF-16 units.
// In "git commit" the range {4, 7} covers "com" and so becomes {4, 3}.
struct HighlightCase {
    const char* name;
    QString title;
    QList<CharacterRange> highlights;
    QList<QPair<int, int>> utf16; // start, length of each format range
};

// The row drawn on transparent at its own size.
QImage render(PanelRowView& view) {
    // The format keeps alpha, so a test can tell a pixel that nothing painted (alpha 0) from one
    // that was painted in any colour.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The default flags would also draw the window background and fill the image with it. With
    // DrawChildren alone the unpainted parts stay transparent, and child widgets such as the
    // thumbnail are still drawn.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The accent's hue (teal), well away from the greys of the plain text.
bool isAccent(const QColor& c) {
    // The alpha limit leaves out the faint edges of antialiased glyphs, whose hue is unreliable
    // after premultiplied rounding. A pure grey has saturation 0 and hue -1, so it fails on both
    // counts.
    return c.alpha() > 60 && c.hsvSaturation() > 90 && c.hsvHue() > 150 && c.hsvHue() < 200;
}

// Returns a view that the caller owns, which is why each test puts it straight into a unique_ptr.
// The defaults match the row wording some tests expect, such as "Recent, 3 of 12".
PanelRowView* shownRow(const PanelRow& row, int width = 400, PanelSectionKind kind = PanelSectionKind::recent,
                       int total = 12) {
    auto* view = new PanelRowView(nullptr, {});
    view->setRow(row, kind, total);
    // No layout or window sizes the view here, so the size must be set by hand: render takes its
    // image size from it.
    view->resize(width, PanelRowView::kHeight);
    return view;
}

} // namespace

// Offsets are converted from characters to UTF-16 units. After the family emoji, character 0 is
// the emoji and 1 the space, so {2, 6} starts at unit 8 + 1 = 9 and runs for 4. In the accented
// "Café menu" the é takes units 3 and 4, so character 5 is unit 6. A range is judged alone: with
// three characters, {2, 4} is dropped and {2, 3} after it is kept.
TEST(PanelRowTitle, HighlightsCountCharactersAsTheUserSeesThem) {
    const QString family = QStringLiteral("👨‍👩‍👧"); // one character, eight UTF-16 units
    const QList<HighlightCase> cases{
        {"plain", QStringLiteral("git commit"), {{4, 7}}, {{4, 3}}},
        {"after a joined emoji", family + QStringLiteral(" plan"), {{2, 6}}, {{9, 4}}},
        {"the emoji itself", family + QStringLiteral(" plan"), {{0, 1}}, {{0, 8}}},
        {"a combining mark is part of its letter",
         QStringLiteral("Cafe\u0301 menu"),
         {{3, 4}, {5, 9}},
         {{3, 2}, {6, 4}}},
        {"after a flag", QStringLiteral("🇩🇪ab"), {{1, 2}}, {{4, 1}}},
        {"a range past the end is left out, the others stay",
         QStringLiteral("abc"),
         {{0, 1}, {2, 4}, {2, 3}},
         {{0, 1}, {2, 1}}},
        {"a range starting past the end is left out", QStringLiteral("abc"), {{4, 5}}, {}},
        {"a range ending at the very end stays", QStringLiteral("abc"), {{1, 3}}, {{1, 2}}},
        {"an empty range draws nothing", QStringLiteral("abc"), {{1, 1}}, {}},
    };
    for (const HighlightCase& c : cases) {
        // The namespace is spelled out because the variable row is already in scope inside its own
        // initializer and hides the helper function of the same name.
        PanelRow row = test::row(clip(1, ClipKind::text, c.title), 0, c.highlights);
        const PanelRowView::StyledTitle t = PanelRowView::title(row);
        QList<QPair<int, int>> got;
        for (const QTextLayout::FormatRange& f : t.formats)
            got.append({f.start, f.length});
        EXPECT_EQ(got, c.utf16) << c.name;
        // The offsets are only right for the text they were counted in, so the title must come
        // back unchanged along with them.
        EXPECT_EQ(t.text, c.title) << c.name;
    }
}

TEST(PanelRowTitle, BaseFontAndHighlightLook) {
    PanelRow prose = row(clip(1, ClipKind::text, QStringLiteral("hello world")), 0, {{0, 5}});
    PanelRow code = row(clip(2, ClipKind::text, QStringLiteral("a = b;")), 0, {{0, 1}});
    // The two titles are picked for the way they are classed. If either changed class, the font
    // checks below would test the wrong branch, so the test stops here.
    ASSERT_FALSE(prose.isMonospaced);
    ASSERT_TRUE(code.isMonospaced);

    const PanelRowView::StyledTitle p = PanelRowView::title(prose);
    EXPECT_EQ(p.font.pixelSize(), 13);
    // QFontInfo describes the font that was really matched on this machine, while QFont would only
    // repeat what was asked for.
    EXPECT_FALSE(QFontInfo(p.font).fixedPitch());
    EXPECT_EQ(p.color, BelorColors::text().resolved());
    ASSERT_EQ(p.formats.size(), 1);
    EXPECT_EQ(p.formats[0].format.font().weight(), QFont::DemiBold);
    // Size and weight are read from the format's own font, not from the base font, so a highlight
    // has to carry both. Monospaced titles are one pixel smaller, and their highlights must follow
    // that size below.
    EXPECT_EQ(p.formats[0].format.font().pixelSize(), 13);
    EXPECT_EQ(p.formats[0].format.foreground().color(), VimoColors::accent().resolved());

    const PanelRowView::StyledTitle c = PanelRowView::title(code);
    EXPECT_EQ(c.font.pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(c.font).fixedPitch());
    ASSERT_EQ(c.formats.size(), 1);
    EXPECT_EQ(c.formats[0].format.font().pixelSize(), 12);
    EXPECT_EQ(c.formats[0].format.font().weight(), QFont::DemiBold);
}

TEST(PanelRowTitle, LineBreaksShowAsSpacesAndKeepTheHighlights) {
    // The carriage return and line feed count as one character, so "two" is characters 4 to 6 but
    // starts at UTF-16 unit 5.
    PanelRow r = row(clip(1, ClipKind::text, QStringLiteral("one\r\ntwo\u2028three")), 0, {{4, 7}});
    const PanelRowView::StyledTitle t = PanelRowView::title(r);
    // Each break unit is replaced by one space, hence the two spaces after "one". Merging them
    // into one would shorten the text and shift each highlight that follows.
    EXPECT_EQ(t.text, QStringLiteral("one  two three"));
    ASSERT_EQ(t.formats.size(), 1);
    EXPECT_EQ(t.text.mid(t.formats[0].start, t.formats[0].length), QStringLiteral("two"));
}

// The accent is drawn exactly over the matched word: an offset counted in code units instead of characters
// would start it inside the emoji or the word before.
TEST(PanelRowView, DrawsTheAccentOverTheMatchedCharactersOnly) {
    const QString family = QStringLiteral("👨‍👩‍👧");
    for (const QString& prefix : {family + QStringLiteral(" e\u0301te\u0301 "), QStringLiteral("plain words ")}) {
        const QString title = prefix + QStringLiteral("match");
        // For the emoji prefix this is 6 characters, though the prefix has 8 + 1 + 2 + 1 + 2 + 1 =
        // 15 UTF-16 units. The plain prefix has equal counts and serves as the control.
        const qsizetype start = CharacterOffsets(prefix).characterCount();
        std::unique_ptr<PanelRowView> view(shownRow(row(clip(1, ClipKind::text, title), 0, {{start, start + 5}})));
        const QImage image = render(*view);
        const PanelRowView::Geometry g = view->geometry(view->width());
        // The prefix is measured in the plain 13-pixel font because it lies outside the highlight.
        // With the semibold font the expected edge would be too far right.
        const qreal matchLeft = g.title.left() + QFontMetricsF(BelorFont::system(13)).horizontalAdvance(prefix);
        int accentPixels = 0;
        int firstAccentX = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isAccent(image.pixelColor(x, y))) {
                    ++accentPixels;
                    firstAccentX = std::min(firstAccentX, x);
                }
        // A minimum count comes first: with no accent pixel at all, firstAccentX would still be
        // the image width and say little about the cause.
        EXPECT_GT(accentPixels, 20) << prefix.toStdString();
        // The tolerance is uneven on purpose. Rounding and antialiasing can move the first pixel
        // one to the left, while the blank space before a letter's stem can move it a few to the
        // right.
        EXPECT_GE(firstAccentX, int(matchLeft) - 1) << prefix.toStdString();
        EXPECT_LE(firstAccentX, int(matchLeft) + 3) << prefix.toStdString();
    }
}

// The checkbox takes the place of the number: row 3 with the checkbox on has no leading text,
// checked or not. A checkbox does not depend on a number either, as the last case shows.
TEST(PanelRowView, LeadingColumnShowsTheNumberOrTheCheckbox) {
    struct Case {
        const char* name;
        std::optional<int> number;
        bool checkbox;
        bool checked;
        QString text;
        bool accentInBox;
    };
    const QList<Case> cases{
        {"first row", 1, false, false, QStringLiteral("1"), false},
        {"ninth row", 9, false, false, QStringLiteral("9"), false},
        {"tenth row and on", std::nullopt, false, false, QString(), false},
        {"selection on, this row not", 3, true, false, QString(), false},
        {"selection on, this row checked", 3, true, true, QString(), true},
        {"checkbox without a number", std::nullopt, true, true, QString(), true},
    };
    for (const Case& c : cases) {
        PanelRow r = row(clip(1, ClipKind::text, QStringLiteral("x")), 0);
        r.shortcutNumber = c.number;
        std::unique_ptr<PanelRowView> view(shownRow(r));
        // The four flags are, in order, the cursor, the checkbox, whether it is checked, and the
        // done state. The tests below set them one at a time.
        view->setMarks(false, c.checkbox, c.checked, false);
        EXPECT_EQ(view->leadingText(), c.text) << c.name;
        const PanelRowView::Geometry g = view->geometry(view->width());
        if (c.checkbox) {
            EXPECT_EQ(g.leading.size(), QSizeF(14, 14)) << c.name;
            EXPECT_EQ(g.leading.left(), 6) << c.name; // 8 of padding, 2 towards the edge
        }
        const QImage image = render(*view);
        // Inside the box's fill, clear of the checkmark.
        const QColor inside = image.pixelColor(int(g.leading.left()) + 3, int(g.leading.top()) + 3);
        // The same point is sampled in rows without a checkbox and in the unchecked one, where no
        // accent may show.
        EXPECT_EQ(isAccent(inside), c.accentInBox) << c.name;
    }
}

TEST(PanelRowView, CursorRowHasTheTintedBackgroundAndIsSelectedForScreenReaders) {
    std::unique_ptr<PanelRowView> view(shownRow(row(clip(1, ClipKind::text, QStringLiteral("git commit --amend")), 2),
                                                400, PanelSectionKind::recent, 12));
    // The object name uses the index counted from 0, while the spoken position counts from 1, so
    // index 2 is read as "3 of 12".
    EXPECT_EQ(view->objectName(), QStringLiteral("panel.row.2"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ListItem);
    // The two hyphens are spelled out as "dash dash" in the spoken name, although the title keeps
    // them as they are.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Recent, 3 of 12, text, git commit dash dash amend"));
    // A screen reader meets the row as one item, so its inner parts must not appear as children.
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_FALSE(a->state().selected);
    // One pixel below the top edge, in the middle of the row, there is no text or icon, so this
    // point shows the background alone.
    EXPECT_EQ(render(*view).pixelColor(200, 1).alpha(), 0);

    view->setMarks(true, false, false, false);
    // The interface was fetched before the marks changed, so the state must be worked out when
    // asked and not kept from the first query.
    EXPECT_TRUE(a->state().selected);
    const QColor tint = render(*view).pixelColor(200, 1);
    const QColor expected = VimoColors::accentTint().resolved();
    // A translucent colour loses a little precision when it is stored premultiplied and read back,
    // hence the small tolerances.
    EXPECT_NEAR(tint.alpha(), expected.alpha(), 2);
    EXPECT_NEAR(tint.green(), expected.green(), 3);
}

TEST(PanelRowView, SensitiveRowSpeaksOnlyTheSecretKind) {
    // The masked title still ends in real characters of the secret. The spoken name therefore
    // cannot be built from the title as it is for other rows, and the check for "3f9a" proves
    // that.
    std::unique_ptr<PanelRowView> view(shownRow(row(secretClip(1, QStringLiteral("sk-••••3f9a")), 0)));
    const QString spoken = QAccessible::queryAccessibleInterface(view.get())->text(QAccessible::Name);
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("Sensitive, "))) << spoken.toStdString();
    EXPECT_FALSE(spoken.contains(QStringLiteral("3f9a")));
    EXPECT_EQ(view->iconSymbol(), QStringLiteral("lock"));
}

// Kind picks the symbol, with two refinements: a text clip from a remote device gets the devices
// symbol, and a colour clip has a symbol only when its title cannot be read as a colour. An empty
// symbol means something else is drawn in the icon's place.
TEST(PanelRowView, IconsByKind) {
    ClipItem remote = clip(2, ClipKind::text, QStringLiteral("from the phone"));
    remote.fromRemoteDevice = true;
    const QList<QPair<ClipItem, QString>> cases{
        {clip(1, ClipKind::text, QStringLiteral("hello")), QStringLiteral("text.alignleft")},
        {remote, QStringLiteral("laptopcomputer.and.iphone")},
        {clip(3, ClipKind::file, QStringLiteral("a.pdf")), QStringLiteral("doc")},
        {clip(4, ClipKind::link, QStringLiteral("https://x.org")), QStringLiteral("link")},
        {clip(5, ClipKind::color, QStringLiteral("not a colour")), QStringLiteral("paintpalette")},
        {clip(6, ClipKind::color, QStringLiteral("#FF8000")), QString()}, // the swatch
        {imageClip(7), QString()},                                        // the thumbnail
    };
    for (const auto& [item, symbol] : cases) {
        std::unique_ptr<PanelRowView> view(shownRow(row(item, 0)));
        EXPECT_EQ(view->iconSymbol(), symbol) << item.title.toStdString();
        // The thumbnail widget exists for image rows and for no other kind in the list, so both
        // directions are checked at once.
        EXPECT_EQ(view->thumbnail() != nullptr, item.kind == ClipKind::image) << item.title.toStdString();
    }
    // The swatch is the colour itself.
    std::unique_ptr<PanelRowView> swatch(shownRow(row(clip(6, ClipKind::color, QStringLiteral("#FF8000")), 0)));
    const PanelRowView::Geometry g = swatch->geometry(swatch->width());
    // The centre lies clear of rounded corners and edges, which allows an exact comparison.
    const QColor c = render(*swatch).pixelColor(g.icon.center().toPoint());
    EXPECT_EQ(c, QColor(0xFF, 0x80, 0x00));
}

TEST(PanelRowView, DoneRowsAreDimmedAndShowACheckmark) {
    std::unique_ptr<PanelRowView> view(shownRow(row(imageClip(1, QStringLiteral("A chart")), 0)));
    view->setMarks(false, false, false, true);
    EXPECT_EQ(view->iconSymbol(), QStringLiteral("checkmark"));
    ASSERT_NE(view->thumbnail(), nullptr);
    // The row is never shown on screen, so isVisible would be false in either state. isVisibleTo
    // tells whether the child would appear if the row did.
    EXPECT_FALSE(view->thumbnail()->isVisibleTo(view.get()));
    int brightest = 0;
    const QImage image = render(*view);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, image.pixelColor(x, y).alpha());
    // The lower limit makes sure that something was drawn at all; an empty image would pass the
    // upper one.
    EXPECT_GT(brightest, 60);
    // Fully opaque parts at 45 percent come to int(114.75) + 2 = 116 at most, the 2 being room for
    // rounding.
    EXPECT_LE(brightest, int(0.45 * 255) + 2);

    // Taking the mark away must bring the thumbnail back, so the done state may hide it but not
    // remove it.
    view->setMarks(false, false, false, false);
    EXPECT_TRUE(view->thumbnail()->isVisibleTo(view.get()));
}

TEST(PanelRowView, TheTitleGivesWayTheDetailNever) {
    ClipItem item =
        imageClip(1, QStringLiteral("Terms and conditions of the service agreement, section fourteen"), 3840, 2160);
    std::unique_ptr<PanelRowView> view(shownRow(row(item, 0), 300));
    const PanelRowView::Geometry narrow = view->geometry(300);
    // The detail ends 8 before the row's right edge, and the title below must keep at least
    // another 8 away from it.
    EXPECT_EQ(narrow.detail.right(), 300 - 8);
    EXPECT_GT(narrow.detail.width(), 40);
    EXPECT_LE(narrow.title.right(), narrow.detail.left() - 8);
    EXPECT_TRUE(narrow.shownTitle.endsWith(QStringLiteral("…"))) << narrow.shownTitle.toStdString();
    // The measured text includes the ellipsis, so the ellipsis has to fit into the title's room as
    // well. The 1 allows for fractional glyph widths.
    EXPECT_LE(QFontMetricsF(BelorFont::system(13)).horizontalAdvance(narrow.shownTitle), narrow.title.width() + 1);
    // The ellipsis is a single UTF-16 unit, so chopping one unit leaves the kept part, which must
    // be an unbroken start of the text.
    EXPECT_TRUE(item.ocrText->startsWith(narrow.shownTitle.chopped(1)));

    // geometry works from the width passed in, so the same view can be asked about 900 without
    // being resized.
    const PanelRowView::Geometry wide = view->geometry(900);
    EXPECT_EQ(wide.shownTitle, *item.ocrText);
    EXPECT_EQ(wide.detail.width(), narrow.detail.width());
}

TEST(PanelRowView, ATitleCutNeverSplitsACharacter) {
    QString title;
    // Forty characters in 80 units: every odd cut position would fall between a letter and its
    // accent.
    for (int i = 0; i < 40; ++i)
        title += QStringLiteral("e\u0301");
    std::unique_ptr<PanelRowView> view(shownRow(row(clip(1, ClipKind::text, title), 0), 200));
    const QString shown = view->geometry(200).shownTitle;
    ASSERT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_TRUE(shown.chopped(1).endsWith(QChar(0x0301))) << "cut between a letter and its accent";
}

// The cut as measured over the whole title laid out on one line.
QString cutOverTheWholeLine(const PanelRowView::StyledTitle& t, qreal room) {
    // This is the slow reference that the view's own cut is compared with. It shapes the complete
    // title, however long, and so needs no guess about how much of it could fit.
    QTextLayout layout(t.text, t.font);
    // The formats must be set before the layout begins, because semibold letters are wider and
    // move the cut.
    layout.setFormats(t.formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // One column more than the text has units, so the line takes in the whole title and never
    // wraps.
    line.setNumColumns(int(t.text.size()) + 1);
    layout.endLayout();
    if (line.naturalTextWidth() <= room)
        return t.text;
    // The ellipsis is measured in the base font, even when the cut falls inside a highlight.
    const qreal before = room - QFontMetricsF(t.font).horizontalAdvance(QStringLiteral("…"));
    // When the room is narrower than the ellipsis, the remainder is negative and is raised to 0.
    // The result is then the ellipsis alone.
    int cut = line.xToCursor(std::max<qreal>(0, before), QTextLine::CursorBetweenCharacters);
    // xToCursor gives the nearest boundary, which may lie past the limit, so the cut steps back
    // until it fits. previousCursorPosition moves by whole characters and so keeps accents and
    // joined emoji in one piece.
    while (cut > 0 && line.cursorToX(cut) > before)
        cut = layout.previousCursorPosition(cut);
    return t.text.left(cut) + QStringLiteral("…");
}

TEST(PanelRowView, ALongTitleIsCutWhereTheWholeLineWouldCutIt) {
    const QString words = QStringLiteral("git commit --amend report number 12 of a title far too long to fit in a row");
    struct Case {
        const char* name;
        QString title;
        QList<CharacterRange> highlights;
    };
    // Narrow letters put many characters into the room and wide ones few, which tests a cut from
    // both ends. The repeated words make 304 characters, so the highlight {0, 200} is valid and
    // the cut can fall within its semibold text.
    const QList<Case> cases{
        {"long words", (words + QLatin1Char(' ')).repeated(4), {{4, 10}, {19, 25}}},
        {"highlight across the cut", (words + QLatin1Char(' ')).repeated(4), {{0, 200}}},
        {"narrow letters", QStringLiteral("il1.").repeated(120), {}},
        {"wide letters", QStringLiteral("WMW").repeated(80), {{3, 9}}},
        {"accents", QStringLiteral("e\u0301a\u0308o").repeated(90), {{2, 6}}},
        {"emoji", QStringLiteral("\U0001F469\u200D\U0001F4BB build ").repeated(30), {{2, 7}}},
        {"ideographs", QStringLiteral("\u62A5\u544A\u8349\u6848").repeated(60), {{1, 3}}},
        {"right to left", QStringLiteral("report \u05D3\u05D5\u05D7 ").repeated(30), {{0, 6}}},
        {"a short title", QStringLiteral("report"), {{0, 6}}},
    };
    for (const Case& c : cases)
        for (const int width : {120, 300, 640}) {
            PanelRow r = row(clip(1, ClipKind::text, c.title), 0, c.highlights);
            std::unique_ptr<PanelRowView> view(shownRow(r, width));
            const PanelRowView::Geometry g = view->geometry(width);
            // The room comes from the view's own geometry, so a difference here is a difference in
            // the cut and not in how the row is divided.
            EXPECT_EQ(g.shownTitle, cutOverTheWholeLine(PanelRowView::title(r), g.title.width()))
                << c.name << " at " << width;
        }
}

TEST(PanelRowView, AViewGivenAnotherRowShowsAndSaysExactlyWhatAFreshViewDoes) {
    // A long title, cut to fit, so that the row's fitted title is kept between paints.
    const QString words = QStringLiteral("quarterly report draft for the board meeting on thursday morning");
    const ClipItem first = clip(1, ClipKind::text, words);
    const PanelRow shown = row(first, 0, {{10, 16}});
    // Section and total default to the values shownRow uses, so a case names only what differs
    // from the first row. Several cases keep the same item, which catches a fitted title kept by
    // item alone when its highlights have changed.
    struct Case {
        const char* name;
        PanelRow next;
        PanelSectionKind kind = PanelSectionKind::recent;
        int total = 12;
    } cases[] = {
        {"another item", row(clip(2, ClipKind::text, QStringLiteral("a short one")), 0, {{2, 7}})},
        {"another, longer title", row(clip(3, ClipKind::text, words + QStringLiteral(" and then some")), 0)},
        {"the same item, other matches", row(first, 0, {{0, 9}})},
        {"the same item, no matches", row(first, 0)},
        {"the same row further down", row(first, 11, {{10, 16}})},
        {"the same row in another section", shown, PanelSectionKind::results},
        {"the same row in a longer list", shown, PanelSectionKind::recent, 40},
        {"the same row again", shown},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PanelRowView> reused(shownRow(shown, 300));
        (void)render(*reused); // paints, and so fits, the first row's title
        // From here the reused view must match a new one in everything that can be seen or heard,
        // so anything left from the first row shows up as a difference.
        reused->setRow(c.next, c.kind, c.total);
        std::unique_ptr<PanelRowView> fresh(shownRow(c.next, 300, c.kind, c.total));
        EXPECT_EQ(reused->row(), fresh->row()) << c.name;
        EXPECT_EQ(reused->objectName(), fresh->objectName()) << c.name;
        EXPECT_EQ(reused->accessibleName(), fresh->accessibleName()) << c.name;
        EXPECT_EQ(reused->geometry(300).shownTitle, fresh->geometry(300).shownTitle) << c.name;
        EXPECT_EQ(render(*reused), render(*fresh)) << c.name;
        // A narrower row cuts the title anew.
        reused->resize(200, PanelRowView::kHeight);
        // Both views are narrowed alike. A title kept from the 300-wide paint would be too long at
        // 200.
        fresh->resize(200, PanelRowView::kHeight);
        EXPECT_EQ(reused->geometry(200).shownTitle, fresh->geometry(200).shownTitle) << c.name;
        EXPECT_EQ(render(*reused), render(*fresh)) << c.name;
    }
}

// Control wins over Shift when both are held, and modifiers without a meaning leave the click
// plain. Exactly one of the three signals fires for a click, never two.
TEST(PanelRowView, ClicksByModifierOverTheWholeRow) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int plain, command, shift;
    };
    const QList<Case> cases{
        {"plain", Qt::NoModifier, 1, 0, 0},
        {"⌘ (Ctrl)", Qt::ControlModifier, 0, 1, 0},
        {"Shift", Qt::ShiftModifier, 0, 0, 1},
        {"⌘⇧ counts as ⌘", Qt::ControlModifier | Qt::ShiftModifier, 0, 1, 0},
        {"⌥ (Alt) is ignored", Qt::AltModifier, 1, 0, 0},
        {"⌃ (Super) is ignored", Qt::MetaModifier, 1, 0, 0},
    };
    std::unique_ptr<PanelRowView> view(shownRow(row(clip(1, ClipKind::text, QStringLiteral("x")), 4)));
    const PanelRowView::Geometry g = view->geometry(view->width());
    // In the padding, in the gap between icon and title, and far right of the short title.
    const QList<QPoint> spots{QPoint(2, 2), QPoint(int(g.icon.right()) + 3, 14), QPoint(view->width() - 3, 25)};
    for (const Case& c : cases)
        for (const QPoint& at : spots) {
            // New spies for each click start from zero, so the view can be shared by all cases
            // without earlier clicks being counted.
            QSignalSpy plain(view.get(), &PanelRowView::clicked);
            QSignalSpy command(view.get(), &PanelRowView::commandClicked);
            QSignalSpy shift(view.get(), &PanelRowView::shiftClicked);
            QTest::mouseClick(view.get(), Qt::LeftButton, c.modifiers, at);
            EXPECT_EQ(plain.size(), c.plain) << c.name;
            EXPECT_EQ(command.size(), c.command) << c.name;
            EXPECT_EQ(shift.size(), c.shift) << c.name;
            for (const QSignalSpy* s : {&plain, &command, &shift}) {
                if (!s->isEmpty()) {
                    // Whichever signal fired must carry the row's index, which is 4 here.
                    EXPECT_EQ(s->first().first().toInt(), 4) << c.name;
                }
            }
        }
}

TEST(PanelRowView, DoubleClickRunsTogetherWithTheSingleClicks) {
    std::unique_ptr<PanelRowView> view(shownRow(row(clip(1, ClipKind::text, QStringLiteral("x")), 6)));
    // Both handlers write to one list, so the order between the two signals is tested and not just
    // their number.
    QList<QString> order;
    QObject::connect(view.get(), &PanelRowView::clicked, [&](int i) { order.append("click " + QString::number(i)); });
    QObject::connect(view.get(), &PanelRowView::doubleClicked,
                     [&](int i) { order.append("double " + QString::number(i)); });
    const QPointF at(30, 14);
    // What the window system delivers for a double click: the second press comes as the double-click event.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // A release reports no buttons held, since the button that caused it is already up. Only
        // the presses list the left button as down.
        QMouseEvent e(type, at, view->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    // The first click is sent without waiting to see whether a second follows. A receiver
    // therefore gets two plain clicks before the double click and must cope with that.
    EXPECT_EQ(order, (QList<QString>{"click 6", "click 6", "double 6"}));
}

TEST(PanelRowView, RightButtonAsksForTheMenuAndClicksNothing) {
    std::unique_ptr<PanelRowView> view(shownRow(row(clip(1, ClipKind::text, QStringLiteral("x")), 3)));
    QSignalSpy plain(view.get(), &PanelRowView::clicked);
    QSignalSpy menu(view.get(), &PanelRowView::contextMenuRequested);
    QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(30, 14));
    // The menu request reaches a widget as an event of its own, so it is sent apart from the
    // button click. Exactly one signal below means that the right button alone does not ask for a
    // second menu.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(30, 14), view->mapToGlobal(QPoint(30, 14)));
    QApplication::sendEvent(view.get(), &e);
    EXPECT_EQ(plain.size(), 0);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.first().first().toInt(), 3);
}

TEST(PanelSmallThumbnail, ShowsTheCachedImageAtOnceAndNeverWaits) {
    ThumbnailCache cache(16'777'216);
    const QByteArray red = pictureBytes(QSize(300, 200), Qt::red, Qt::red);
    // Fills the cache for item 7 at the size the thumbnail view uses, before any view exists.
    cache.thumbnail(7, PanelSmallThumbnail::kPixelSize, [&] { return red; });
    int asked = 0;
    // A loader that never answers: the view must not depend on it for what the cache holds.
    PanelSmallThumbnail view(
        &cache, [&](qint64, QObject*, auto) { ++asked; }, 7, 20, 4);
    // The image is there before the first paint, so it can only have come from the cache.
    ASSERT_TRUE(view.image().has_value());
    const QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(10, 10).red(), 255);
    EXPECT_EQ(asked, 1); // drawing started the load
    view.grab();
    EXPECT_EQ(asked, 1); // once per item

    PanelSmallThumbnail placeholder(
        &cache, [&](qint64, QObject*, auto) { ++asked; }, 8, 20, 4);
    // Item 8 was never cached and this view is not drawn, so it has no image and simply reports
    // that.
    EXPECT_FALSE(placeholder.image().has_value());
}

TEST(PanelSmallThumbnail, SwitchesToTheLoadedImageAndDropsAStaleAnswer) {
    // The answers are held back in the order of the requests, so index 0 belongs to item 1 and
    // index 1 to item 2. The test can then give them in any order.
    QList<std::function<void(std::optional<QImage>)>> pending;
    QList<qint64> asked;
    PanelSmallThumbnail view(
        nullptr,
        [&](qint64 id, QObject* context, std::function<void(std::optional<QImage>)> done) {
            asked.append(id);
            // The QPointer turns null when the context object is deleted, so this loader calls
            // back only while the request still has someone waiting.
            pending.append([context = QPointer<QObject>(context), done](std::optional<QImage> image) {
                if (context)
                    done(std::move(image));
            });
        },
        1, 36, 4);
    EXPECT_EQ(view.size(), QSize(36, 36));
    // Creating the view asks for nothing; the first paint does, which is why each request here is
    // preceded by a grab.
    view.grab();
    ASSERT_EQ(asked, QList<qint64>{1});
    EXPECT_TRUE(view.isLoading());

    view.setItemID(2); // a new item before the first answer
    view.grab();
    ASSERT_EQ(asked, (QList<qint64>{1, 2}));
    // Two different colours make it plain which answer was drawn at the end. One picture is wide
    // and the other tall.
    QImage green(96, 64, QImage::Format_RGB32);
    green.fill(Qt::green);
    QImage blue(64, 96, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    pending[0](green); // the answer for item 1 comes too late
    EXPECT_FALSE(view.image().has_value());
    pending[1](blue);
    ASSERT_TRUE(view.image().has_value());
    EXPECT_FALSE(view.isLoading());
    // Drawn by hand onto a transparent image and not with grab, because the corner check below
    // needs the alpha of unpainted pixels.
    QImage drawn(view.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    view.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(drawn.pixelColor(18, 18), QColor(Qt::blue));
    // Rounded corners: the very corner stays clear.
    EXPECT_LT(drawn.pixelColor(0, 0).alpha(), 128);
}

TEST(PanelSmallThumbnail, AnAnswerAfterTheViewIsGoneIsDropped) {
    std::function<void(std::optional<QImage>)> late;
    QPointer<QObject> context;
    {
        PanelSmallThumbnail view(
            nullptr,
            [&](qint64, QObject* c, std::function<void(std::optional<QImage>)> done) {
                context = c;
                // The callback is copied out without a guard, unlike in the test before, so that
                // it outlives the view and can be called after it.
                late = done;
            },
            1, 20, 4);
        // The paint starts the load and so fills in late. Without it the call at the end would be
        // made on an empty function and throw.
        view.grab();
    }
    EXPECT_TRUE(context.isNull()); // the loader sees the request gone
    QImage image(10, 10, QImage::Format_RGB32);
    late(image); // and a loader that answers anyway reaches nothing
}
