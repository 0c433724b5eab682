// The preview column, offscreen: each content case in its face, the body cut to the space above the meta lines and
// the tray, images that arrive off the GUI thread, the cleaned/original switch and the secret's Reveal and Hide.
#include "PreviewWidgetFixture.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSegmentedSwitch.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Widgets/PanelCleanedBody.h"
#include "Views/Panel/Widgets/PanelPreviewBody.h"
#include "Views/Panel/Widgets/PanelPreviewView.h"
#include "Views/Panel/Widgets/PanelSecretBody.h"
#include "Views/Panel/Widgets/PanelThumbnail.h"
#include "Views/Panel/Widgets/PanelTrayView.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QTest>

using namespace vimo;
using namespace vimo::test;

namespace {

// The column as the panel gives it room: 340 wide, the height between the search bar and the footer.
constexpr QSize kColumn(340, 352);

// Members are built in declaration order, so images and written exist before handlers() is given
// them, and they are destroyed after the column that uses those handlers.
class PreviewColumnTest : public ::testing::Test {
protected:
    FakeImages images;
    Written written;
    PanelPreviewView column{handlers(images, written)};

    // Tests call this several times on the same column, so each further call also exercises
    // replacing the body that was there before.
    void show(const PanelPreview& preview) {
        column.setPreview(preview);
        present(column, kColumn);
    }
    // Looked up afresh on each call, because a new preview can bring a new body. It is null while
    // no preview is set, so tests dereference it only after show().
    PanelPreviewBody* body() const { return column.body(); }
};

// The default meta line serves tests that do not look at the meta block.
PanelPreview preview(PanelPreview::Content content, QList<QString> meta = {"Terminal · 2 min ago"}) {
    return {std::move(content), std::move(meta)};
}

// Without a revealed text the preview carries just the mask; with one it carries both, and the
// body chooses what to draw.
PanelSecretPreview secret(std::optional<QString> revealed) {
    return {"API key", "sk-…••••", revealed, "Pastes as [REDACTED:api_key] in protected apps."};
}

// The removed span {0, 8} covers "[09:41] ", seven characters and the space after them; taking it
// out of the original leaves "hello world".
PanelCleanedPreview cleanedText() {
    return {"hello world", "[09:41] hello world", {{0, 8}}, "Cleaned · 1 timestamp removed"};
}

QList<QString> metaTexts(const PanelPreviewView& column) {
    QList<QString> texts;
    for (PanelTextView* line : column.metaLines())
        texts.append(line->text());
    return texts;
}

} // namespace

TEST_F(PreviewColumnTest, ShowsTextsInTheirFacesUnderTheMetaLines) {
    const QFont& code = PanelPreviewBody::code();
    // QFontInfo describes the font that was really matched, not the one asked for, so this fails
    // if the system substitutes a proportional face.
    EXPECT_TRUE(QFontInfo(code).fixedPitch());
    const struct {
        const char* name;
        PanelPreview::Content content;
        QString shown;
        bool monospaced;
    } cases[] = {
        {"prose", PanelPreview::Text{"Meeting notes for Tuesday", false}, "Meeting notes for Tuesday", false},
        {"code", PanelPreview::Text{"git commit --amend", true}, "git commit --amend", true},
        {"link", PanelPreview::Link{"https://example.com/a?b=c"}, "https://example.com/a?b=c", true},
        {"markup stays text", PanelPreview::Text{"<b>not bold</b> &amp;", false}, "<b>not bold</b> &amp;", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(preview(c.content, {"Terminal · 2 min ago", "Copied 3 times · 18 characters"}));
        PanelTextView* text = textView(*body(), c.shown);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->font().family(), c.monospaced ? code.family() : QFont(BelorFont::body()).family());
        if (!c.monospaced) {
            EXPECT_EQ(text->font().pixelSize(), 13);
        }
        // Drawn as the characters themselves: markup would be narrower than its source.
        EXPECT_GE(text->sizeHint().width(), int(QFontMetricsF(text->font()).horizontalAdvance(c.shown)));
        EXPECT_EQ(metaTexts(column), (QList<QString>{"Terminal · 2 min ago", "Copied 3 times · 18 characters"}));
        for (PanelTextView* line : column.metaLines()) {
            EXPECT_EQ(line->font().pixelSize(), 11);
            // Compares addresses, not values: the line has to refer to the shared colour token
            // itself, and another colour that merely looks the same would fail.
            EXPECT_EQ(&line->color(), &BelorColors::textSubdued());
        }
    }
}

TEST_F(PreviewColumnTest, ALongTextIsCutOffAboveTheMetaLinesAndTheTray) {
    PanelTray tray{"Pasting 2 clips",
                   {{1, 1, PanelTray::Entry::Text{"one"}, "1, one"}, {2, 2, PanelTray::Entry::Text{"two"}, "2, two"}},
                   0,
                   {}};
    // The tray is set before the preview, so the body, the meta lines and the tray have to share
    // the height from the first layout on.
    column.setTray(tray);
    // The sentence has 40 characters, so 100 of them make exactly 4000 and left() cuts nothing;
    // the count agrees with the meta line below.
    const QString text = QString("All work and no play makes a long text. ").repeated(100).left(4000);
    show(preview(PanelPreview::Text{text, false}, {"Terminal · 2 min ago", "Copied once · 4,000 characters"}));

    PanelTextView* view = textView(*body(), text);
    ASSERT_TRUE(view);
    ASSERT_TRUE(column.metaBlock());
    ASSERT_TRUE(column.trayView());
    // QRect::bottom() is top + height - 1, so two blocks that touch without overlapping have a
    // bottom one less than the next top. The comparisons below therefore allow touching blocks.
    const QRect frame = column.bodyFrame()->geometry();
    const QRect meta = column.metaBlock()->geometry();
    const QRect trayRect = column.trayView()->geometry();
    // From the top: body frame, meta block, tray, each whole and inside the column.
    EXPECT_LE(frame.bottom(), meta.top());
    EXPECT_LE(meta.bottom(), trayRect.top());
    EXPECT_LE(trayRect.bottom(), column.rect().bottom());
    // The meta block must get at least the height it asks for, which leaves the body as the part
    // that gives way.
    EXPECT_GE(meta.height(), column.metaBlock()->sizeHint().height());
    // The text keeps the padding and is cut at the frame, not laid out beyond it.
    const QRect textRect(view->mapTo(&column, QPoint()), view->size());
    // The view is nested inside the body, so its origin was mapped into the column's coordinates
    // first; its own geometry() would be relative to its parent.
    EXPECT_GE(textRect.left(), PanelPreviewView::kPadding);
    EXPECT_LE(textRect.right(), kColumn.width() - PanelPreviewView::kPadding);
    // The text ends one padding above the frame's bottom edge, with one pixel of slack.
    EXPECT_LE(textRect.bottom(), frame.bottom() - PanelPreviewView::kPadding + 1);
    EXPECT_TRUE(view->isTruncated());
}

TEST_F(PreviewColumnTest, WordsTooLongForTheColumnWrapAnywhereAndMetaLinesStayOnOneLine) {
    // Four characters plus 12 times ten make 124 without a single space. Wrapping at word
    // boundaries alone would find no place to break and would leave one line.
    const QString token = "ghp_" + QString("A1b2C3d4E5").repeated(12);
    const QString longMeta = "A source application with a very long name indeed · Yesterday, 09:41 and more";
    show(preview(PanelPreview::Link{token}, {longMeta}));
    PanelTextView* view = textView(*body(), token);
    ASSERT_TRUE(view);
    EXPECT_GT(view->lineCount(), 1);
    EXPECT_LE(view->width(), kColumn.width() - 2 * PanelPreviewView::kPadding);
    ASSERT_EQ(column.metaLines().size(), 1);
    PanelTextView* meta = column.metaLines().first();
    // The meta line goes the other way from the body: it has spaces to break at, yet it stays on
    // one line and loses its end.
    EXPECT_EQ(meta->lineCount(), 1);
    EXPECT_TRUE(meta->isTruncated());
}

TEST_F(PreviewColumnTest, WithoutAPreviewOnlyTheTrayShows) {
    // A preview is shown first so that clearing it has a real body and meta block to take down.
    show(preview(PanelPreview::Text{"x", false}));
    column.setTray(PanelTray{"Pasting 2 clips", {}, 0, {}});
    column.setPreview(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(column.body(), nullptr);
    EXPECT_EQ(column.metaBlock(), nullptr);
    // A null body() would not prove that the widget has left the column, so the children are
    // searched as well.
    EXPECT_TRUE(column.findChildren<PanelPreviewBody*>().isEmpty());
    ASSERT_TRUE(column.trayView());
    EXPECT_TRUE(column.trayView()->isVisible());
    // No events are processed after this call, so the tray has to leave the column's children at
    // once and not on a later pass of the event loop.
    column.setTray(std::nullopt);
    EXPECT_TRUE(column.findChildren<PanelTrayView*>().isEmpty());
}

TEST_F(PreviewColumnTest, AFileShowsItsSymbolNameAndPathWhenThereIsOne) {
    // The second round has a null path, as for a file whose location is not known: the name is
    // then the only text in the body, and no empty line is kept for the path.
    for (const QString& path : {QString("/home/ana/Documents/Quarterly report.pdf"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        show(preview(PanelPreview::File{"Quarterly report.pdf", path}, {"Files · Just now", "2.4 MB"}));
        // Searching from the body leaves out whatever the meta block and the tray hold, so the
        // counts here and below concern the file's face alone.
        const auto symbols = body()->findChildren<BelorSymbolView*>();
        ASSERT_EQ(symbols.size(), 1);
        EXPECT_EQ(symbols.first()->name(), "doc");
        EXPECT_TRUE(BelorSymbol::isKnown("doc"));
        PanelTextView* name = textView(*body(), "Quarterly report.pdf");
        ASSERT_TRUE(name);
        EXPECT_EQ(name->font().weight(), QFont::Medium);
        const auto texts = body()->findChildren<PanelTextView*>();
        EXPECT_EQ(texts.size(), path.isEmpty() ? 1 : 2);
        if (!path.isEmpty()) {
            PanelTextView* shown = textView(*body(), path);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->font().family(), PanelPreviewBody::code().family());
            EXPECT_EQ(&shown->color(), &BelorColors::textSubdued());
        }
    }
}

TEST_F(PreviewColumnTest, AColourShowsItsSwatchAndHex) {
    // In #FF8000 the pairs FF, 80 and 00 give 255, 128 and 0. "teal-ish" is no hex colour: its
    // swatch falls back to black, while the text still shows the string as it came.
    const struct {
        QString hex;
        QColor fill;
    } cases[] = {{"#FF8000", QColor(255, 128, 0)}, {"teal-ish", QColor(0, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex.toStdString());
        show(preview(PanelPreview::Color{c.hex}, {"Figma · Just now", c.hex}));
        ASSERT_TRUE(textView(*body(), c.hex));
        // The column is painted into an image, so the test sees the colour that is really drawn.
        // The sample lies at x 170, half of 340, and 48 below the padding, half of the swatch's
        // 96, which keeps it away from the edges.
        const QImage shot = column.grab().toImage();
        // The swatch fills the body's width, 96 high, below the padding.
        const QColor middle = shot.pixelColor(kColumn.width() / 2, PanelPreviewView::kPadding + 48);
        EXPECT_EQ(middle.rgb(), c.fill.rgb());
        EXPECT_EQ(colorFromHexString(c.hex).rgb(), c.fill.rgb());
    }
}

TEST_F(PreviewColumnTest, AnImageDecodesOffTheGuiThreadBehindAPlaceholder) {
    // Both sizes keep the 16:9 shape of the 1920 × 1080 original: 96 × 9 / 16 is 54, and 900 × 9 /
    // 16 is 506.25, rounded to 506.
    const QImage small = solidImage({96, 54}, Qt::gray);
    const QImage large = solidImage({900, 506});
    // The cache key is the item's id and a pixel size. Only the 96 pixel version of item 7 is
    // there, so the request for 900 misses and has to become a load.
    images.cache[{7, 96}] = small;
    show(preview(PanelPreview::Image{7, 1920, 1080}, {"Screenshot · Just now", "1920 × 1080 · 2.4 MB"}));
    auto* thumb = body()->findChild<PanelThumbnail*>();
    ASSERT_TRUE(thumb);
    // Asked at 900 pixels; until it comes the row's small thumbnail stands in.
    ASSERT_EQ(images.loads.size(), 1);
    EXPECT_EQ(images.loads.first().itemID, 7);
    EXPECT_EQ(images.loads.first().maxPixelSize, 900);
    EXPECT_EQ(thumb->state(), PanelThumbnail::State::loading);
    ASSERT_TRUE(thumb->image());
    EXPECT_EQ(thumb->image()->size(), small.size());
    // The placeholder is not announced; the name is set only once the real image has arrived.
    EXPECT_TRUE(thumb->accessibleName().isEmpty());
    // Answers the waiting load and takes it off the list, which the check for an empty list
    // further down relies on.
    images.deliver(large);
    EXPECT_EQ(thumb->state(), PanelThumbnail::State::shown);
    EXPECT_EQ(thumb->image()->size(), large.size());
    EXPECT_EQ(thumb->accessibleName(), "Image preview");
    // Scaled to fit, aspect kept, centred along the top of the body.
    const QRectF r = thumb->imageRect();
    EXPECT_NEAR(r.width() / r.height(), 900.0 / 506.0, 0.01);
    EXPECT_DOUBLE_EQ(r.top(), 0);
    // Fitting means that at least one side fills the thumbnail exactly; which one depends on the
    // shape of the space the body leaves.
    EXPECT_TRUE(r.width() == thumb->width() || r.height() == thumb->height());
    EXPECT_NEAR(r.center().x(), thumb->width() / 2.0, 0.5);

    // Back to the same image: the cache answers at once, nothing is loaded.
    images.cache[{7, 900}] = large;
    // Another preview goes in between, so the image has to be set up anew and cannot simply have
    // stayed on screen.
    show(preview(PanelPreview::Text{"other", false}));
    show(preview(PanelPreview::Image{7, 1920, 1080}, {"Screenshot · Just now", "1920 × 1080 · 2.4 MB"}));
    EXPECT_TRUE(images.loads.isEmpty());
    EXPECT_EQ(body()->findChild<PanelThumbnail*>()->state(), PanelThumbnail::State::shown);
}

TEST_F(PreviewColumnTest, AnImageThatCannotBeLoadedShowsThePhotoSymbol) {
    show(preview(PanelPreview::Image{8, 0, 0}, {"Screenshot · Just now", "2.4 MB"}));
    auto* thumb = body()->findChild<PanelThumbnail*>();
    ASSERT_TRUE(thumb);
    EXPECT_FALSE(thumb->image()); // nothing cached to stand in
    // An empty answer is how a failed load arrives. The thumbnail must leave its loading state, or
    // it would seem to wait for ever.
    images.deliver(std::nullopt);
    EXPECT_EQ(thumb->state(), PanelThumbnail::State::unavailable);
    EXPECT_TRUE(thumb->imageRect().isEmpty());
    EXPECT_TRUE(BelorSymbol::isKnown("photo"));

    // A load that ends after the cursor moved on lands nowhere.
    show(preview(PanelPreview::Image{9, 0, 0}));
    show(preview(PanelPreview::Text{"moved on", false}));
    // Carries out pending deleteLater() calls, which processEvents() does not do outside a running
    // event loop. Any thumbnail that was only waiting for its deletion is gone before the load is
    // answered.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The answer now belongs to item 9, which is no longer shown. It must not reach a destroyed
    // thumbnail or take the place of the text.
    images.deliver(solidImage({900, 600}));
    EXPECT_TRUE(textView(*body(), "moved on"));
}

TEST_F(PreviewColumnTest, TheCleanedSwitchShowsTheOriginalWithWhatWasRemovedStruckThrough) {
    show(preview(PanelPreview::Content{cleanedText()}, {"Slack · Just now", "Cleaned · 1 timestamp removed"}));
    auto* sw = body()->findChild<BelorSegmentedSwitch*>("panel.preview.cleanedSwitch");
    ASSERT_TRUE(sw);
    // The option values are the answer to "show the original?", so false is the Cleaned segment at
    // index 0 and true the Original segment at index 1.
    EXPECT_EQ(sw->options(), (QVariantList{false, true}));
    ASSERT_EQ(sw->segments().size(), 2);
    EXPECT_EQ(sw->segments()[0]->accessibleName(), "Cleaned");
    EXPECT_EQ(sw->segments()[1]->accessibleName(), "Original");
    auto* cleaned = body()->findChild<PanelCleanedBody*>();
    EXPECT_EQ(cleaned->textView()->text(), "hello world");
    EXPECT_TRUE(cleaned->textView()->formats().isEmpty());
    EXPECT_EQ(cleaned->textView()->font().pixelSize(), 13);

    // The pointer to the body is kept across the click: the body changes its text in place,
    // besides reporting the choice to its owner.
    QTest::mouseClick(sw->segments()[1], Qt::LeftButton);
    EXPECT_EQ(written.showsOriginal, QList<bool>{true});
    EXPECT_EQ(cleaned->textView()->text(), "[09:41] hello world");
    ASSERT_EQ(cleaned->textView()->formats().size(), 1);
    EXPECT_TRUE(cleaned->textView()->formats().first().format.fontStrikeOut());

    // The position lives with the owner: the next cleaned item opens on the original too.
    column.setCleanedShowsOriginal(true);
    // Removing {0, 2}, the "a" and the space, from "a b" leaves "b".
    PanelCleanedPreview next{"b", "a b", {{0, 2}}, "Cleaned · custom rules applied"};
    show(preview(PanelPreview::Content{next}));
    auto* again = body()->findChild<PanelCleanedBody*>();
    EXPECT_TRUE(again->showsOriginal());
    EXPECT_EQ(again->textView()->text(), "a b");
    EXPECT_EQ(again->switchControl()->selection(), QVariant(true));
    // The setter also reaches a body that is already on screen; no new preview is needed for the
    // text to change back.
    column.setCleanedShowsOriginal(false);
    EXPECT_EQ(again->textView()->text(), "b");
}

// Removed spans are half-open ranges counted in characters as a reader sees them, while
// QTextLayout wants a start and a length in UTF-16 units. These cases pin down that conversion,
// which plain ASCII text alone would not reveal as missing.
TEST(PanelCleanedBodyOriginal, MarksEachReachableRemovedSpanByCharacters) {
    // Three emoji of two units each and two joiners of one unit each make the eight.
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // one character, eight UTF-16 units
    // Worked through for the second case: the family is character 0 and the space character 1, so
    // "[x]" is {2, 5}. In UTF-16 it starts at 8 + 1 = 9 and is 3 long. In the third case the
    // family follows one letter, so {1, 2} becomes start 1, length 8.
    const struct {
        const char* name;
        PanelCleanedPreview cleaned;
        QList<QPair<int, int>> utf16; // start, length of each marked span
    } cases[] = {
        {"ascii", {"", "[09:41] hi", {{0, 8}}, ""}, {{0, 8}}},
        {"after a grapheme cluster", {"", family + " [x] ok", {{2, 5}}, ""}, {{9, 3}}},
        {"a cluster itself", {"", "a" + family + "b", {{1, 2}}, ""}, {{1, 8}}},
        {"upper bound at the end", {"", "abc", {{1, 3}}, ""}, {{1, 2}}},
        {"beyond the end is left out, the rest kept", {"", "abc", {{0, 1}, {2, 9}, {4, 5}}, ""}, {{0, 1}}},
        {"none", {"", "abc", {}, ""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PanelStyledText styled = PanelCleanedBody::original(c.cleaned);
        EXPECT_EQ(styled.text, c.cleaned.original);
        // A span that reaches past the end is dropped whole, not shortened: in "abc", {2, 9}
        // leaves no mark on the "c", whereas {1, 3} ends exactly at the end and counts. The sizes
        // must agree before the loop indexes both lists.
        ASSERT_EQ(styled.formats.size(), c.utf16.size());
        for (int i = 0; i < c.utf16.size(); ++i) {
            const QTextLayout::FormatRange& f = styled.formats[i];
            EXPECT_EQ(f.start, c.utf16[i].first);
            EXPECT_EQ(f.length, c.utf16[i].second);
            EXPECT_TRUE(f.format.fontStrikeOut());
            EXPECT_EQ(f.format.foreground().color(), BelorColors::dangerText().resolved());
            EXPECT_EQ(f.format.background().color(), BelorColors::dangerBackground().resolved());
        }
    }
}

TEST(PanelSecretBodyNote, SetsTheBracketedMarkerInTheMonospacedFace) {
    // "Pastes as " is 10 characters long, so the marker starts at 10; "[REDACTED:jwt]" is 14 long
    // with both brackets included. A marker needs an opening bracket with a closing one after it,
    // and the last two notes each miss that in their own way.
    const struct {
        QString note;
        int start; // -1: one plain run
        int length;
    } cases[] = {
        {"Pastes as [REDACTED:jwt] in protected apps.", 10, 14},
        {"[REDACTED:manual]", 0, 17},
        {"No brackets at all.", -1, 0},
        {"Closing ] before [ opening", -1, 0},
        {"Only an opening [ here", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        const PanelStyledText styled = PanelSecretBody::note(c.note);
        EXPECT_EQ(styled.text, c.note);
        if (c.start < 0) {
            EXPECT_TRUE(styled.formats.isEmpty());
            continue;
        }
        // Exactly one run is formatted; the words around the marker keep the view's own font.
        ASSERT_EQ(styled.formats.size(), 1);
        EXPECT_EQ(styled.formats[0].start, c.start);
        EXPECT_EQ(styled.formats[0].length, c.length);
        const QFont mono = styled.formats[0].format.font();
        EXPECT_TRUE(QFontInfo(mono).fixedPitch());
        EXPECT_EQ(mono.pixelSize(), 11);
    }
}

// The view model's side of Reveal and Hide: a set of revealed ids, and a rebuilt preview published at once, while
// the button's click is still being delivered.
class SecretTest : public ::testing::Test {
protected:
    FakeImages images;
    Written written;
    bool revealed = false;
    // Without a value this stands for a secret whose plain text cannot be had, even when it is
    // marked as revealed.
    std::optional<QString> plainText = QString("sk-live-4f9a2c");
    // The lambda runs while the fixture is being built, so images, written and the state above
    // must be declared before the column. The column itself is touched only later, when a click
    // calls the handler.
    PanelPreviewView column{[this] {
        PanelPreviewHandlers h = handlers(images, written);
        // The flag has to change before current() reads it, or the old state would be published
        // again. setPreview() then replaces the preview while the clicked button is still handling
        // its event, so that button must outlive the call.
        h.setRevealed = [this](bool reveal) {
            written.revealed.append(reveal);
            revealed = reveal;
            column.setPreview(current());
        };
        // Asked separately from the preview, because a missing revealed text has two meanings: the
        // secret is hidden, or it is revealed but has no plain text. Only this answer tells the
        // button which one applies.
        h.isRevealed = [this] { return revealed; };
        return h;
    }()};

    PanelPreview current() const {
        return preview(PanelPreview::Content{secret(revealed ? plainText : std::nullopt)},
                       {"1Password · Just now", "Forgotten in 9 minutes"});
    }
    // Needs a preview to be set, since column.body() is dereferenced. Fetched again after each
    // click because the handler publishes a new preview.
    PanelSecretBody* body() const { return column.body()->findChild<PanelSecretBody*>(); }
    void click(const char* button) {
        auto* b = column.findChild<QAbstractButton*>(button);
        // A failed ASSERT_TRUE returns from click() only, so the calling test goes on and its next
        // expectations fail as well.
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
        // Replaced widgets waiting for deletion are removed now; otherwise a search by name could
        // still find the old button.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SecretTest, ShowsTheMaskedTextUntilRevealedAndItsButtonTurnsToHide) {
    column.setPreview(current());
    present(column, kColumn);
    ASSERT_TRUE(body());
    EXPECT_EQ(body()->secretText()->text(), "sk-…••••");
    EXPECT_EQ(body()->secretText()->font().family(), PanelPreviewBody::code().family());
    ASSERT_TRUE(textView(*body(), "API key"));
    // Just one of the two buttons may exist at a time, so the other name must find nothing, before
    // and after each click.
    EXPECT_FALSE(column.findChild<QAbstractButton*>("panel.preview.hide"));
    EXPECT_EQ(body()->button()->text(), "Reveal");
    PanelTextView* note = textView(*body(), "Pastes as [REDACTED:api_key] in protected apps.");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->formats().size(), 1);
    // The note sits at the bottom of the body, well below the button.
    EXPECT_GT(note->mapTo(&column, QPoint()).y(), body()->button()->mapTo(&column, QPoint()).y() + 60);

    click("panel.preview.reveal");
    EXPECT_EQ(written.revealed, QList<bool>{true});
    EXPECT_EQ(body()->secretText()->text(), "sk-live-4f9a2c");
    EXPECT_FALSE(column.findChild<QAbstractButton*>("panel.preview.reveal"));
    ASSERT_TRUE(column.findChild<QAbstractButton*>("panel.preview.hide"));
    EXPECT_EQ(body()->button()->text(), "Hide");

    click("panel.preview.hide");
    EXPECT_EQ(written.revealed, (QList<bool>{true, false}));
    EXPECT_EQ(body()->secretText()->text(), "sk-…••••");
    EXPECT_TRUE(column.findChild<QAbstractButton*>("panel.preview.reveal"));
}

TEST_F(SecretTest, ARevealedSecretWithoutPlainTextKeepsItsMaskAndOffersHide) {
    // From here on the preview is the same before and after Reveal; only isRevealed() changes, and
    // the button has to follow it.
    plainText.reset();
    column.setPreview(current());
    present(column, kColumn);
    click("panel.preview.reveal");
    EXPECT_EQ(written.revealed, QList<bool>{true});
    EXPECT_EQ(body()->secretText()->text(), "sk-…••••");
    ASSERT_TRUE(column.findChild<QAbstractButton*>("panel.preview.hide"));
    EXPECT_EQ(body()->button()->text(), "Hide");
    click("panel.preview.hide");
    EXPECT_EQ(written.revealed, (QList<bool>{true, false}));
    EXPECT_TRUE(column.findChild<QAbstractButton*>("panel.preview.reveal"));
}

TEST_F(SecretTest, ARevealedSecretCannotBeCopiedOrReadByOtherPrograms) {
    // A known text on the clipboard serves as a marker: whatever copied the secret would overwrite
    // it.
    QApplication::clipboard()->setText("what the user copied");
    revealed = true;
    column.setPreview(current());
    present(column, kColumn);
    column.activateWindow();
    PanelTextView* text = body()->secretText();
    ASSERT_EQ(text->text(), "sk-live-4f9a2c");

    // Neither the copy keys nor a selection gesture nor the context menu put it anywhere.
    for (QWidget* target :
         {static_cast<QWidget*>(text), static_cast<QWidget*>(body()), static_cast<QWidget*>(&column)}) {
        // Ctrl+Insert is the second common copy shortcut. The keys go to the text, its body and
        // the column in turn, as any of them could handle them.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Insert, Qt::ControlModifier);
    }
    // A drag across the whole line and then a double click, the two usual ways to select text with
    // the mouse.
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(2, 4));
    QTest::mouseMove(text, QPoint(text->width() - 2, 4));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 2, 4));
    QTest::mouseDClick(text, Qt::LeftButton, {}, QPoint(8, 4));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), text->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(text, &menu);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(text->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QApplication::clipboard()->text(), "what the user copied");
    // Where the platform has a primary selection, as X11 does, selecting with the mouse is enough
    // to fill it and no copy key is needed, so the clipboard check alone would miss that.
    if (QApplication::clipboard()->supportsSelection()) {
        EXPECT_FALSE(QApplication::clipboard()->text(QClipboard::Selection).contains("sk-live"));
    }
    // A screen reader, another program, hears the masked title.
    EXPECT_EQ(text->accessibleName(), "sk-…••••");
    // Goes through each widget in the column, as the plain text could also slip out through the
    // name of a parent or a neighbour.
    for (QWidget* w : column.findChildren<QWidget*>())
        EXPECT_FALSE(w->accessibleName().contains("sk-live")) << w->metaObject()->className();
}
