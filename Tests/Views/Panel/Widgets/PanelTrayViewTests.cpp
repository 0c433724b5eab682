// The multi-selection tray, offscreen: numbered tiles in order, the count tile, notes, and each tile's content.
#include "PreviewWidgetFixture.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "Views/Panel/Widgets/PanelTrayView.h"
#include "Views/Shared/VimoColors.h"

#include <QTest>

using namespace vimo;
using namespace vimo::test;

namespace {

using Entry = PanelTray::Entry;

// Builds a tray as a selection of the given size would give it: at most six entries, with IDs from
// 100 and numbers from 1, and the remainder as the hidden count. trayOf(9) has six entries and 3
// hidden; for trayOf(2) the max turns 2 - 6 = -4 into 0.
PanelTray trayOf(int selected, QList<QString> notes = {}) {
    PanelTray tray{"Pasting " + QString::number(selected) + " clips into Notes", {}, std::max(0, selected - 6), notes};
    for (int i = 0; i < std::min(selected, 6); ++i)
        tray.entries.append({100 + i, i + 1, Entry::Text{"clip " + QString::number(i + 1)},
                             QString::number(i + 1) + ", clip " + QString::number(i + 1)});
    return tray;
}

// Looks the tiles up by number, so the list is in numeric order whatever order the children were
// created in. A missing tile is skipped, and callers notice it by the size.
QList<PanelTrayTile*> tiles(const QWidget& tray) {
    QList<PanelTrayTile*> found;
    for (int n = 1; n <= 6; ++n)
        if (auto* t = tray.findChild<PanelTrayTile*>("panel.tray." + QString::number(n)))
            found.append(t);
    return found;
}

} // namespace

TEST(PanelTrayViewTest, ShowsUpToSixNumberedTilesInOrderAndACountForTheRest) {
    const struct {
        int selected;
        int tiles;
        QString count; // empty: no count tile
    } cases[] = {{2, 2, ""}, {6, 6, ""}, {7, 6, "and 1 more"}, {9, 6, "and 3 more"}};
    FakeImages images;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        PanelTrayView view(trayOf(c.selected), images.source());
        // The width is the fixed column and the height is what the tray itself asks for, so a size
        // hint that is too small shows up as a cut-off tile below.
        present(view, {340, view.sizeHint().height()});
        EXPECT_EQ(view.objectName(), "panel.tray");
        ASSERT_TRUE(textView(view, "Pasting " + QString::number(c.selected) + " clips into Notes"));
        const QList<PanelTrayTile*> shown = tiles(view);
        ASSERT_EQ(shown.size(), c.tiles);
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i]->entry().number, i + 1);
            EXPECT_EQ(shown[i]->accessibleName(), QString::number(i + 1) + ", clip " + QString::number(i + 1));
            if (i > 0) { // squares 10 points apart, in list order
                EXPECT_EQ(shown[i]->mapTo(&view, shown[i]->square().topLeft()).x() -
                              shown[i - 1]->mapTo(&view, shown[i - 1]->square().topLeft()).x(),
                          PanelTrayTile::kSide + 10);
            }
        }
        const auto counts = view.findChildren<PanelTrayCountTile*>();
        ASSERT_EQ(counts.size(), c.count.isEmpty() ? 0 : 1);
        if (!c.count.isEmpty()) {
            EXPECT_EQ(counts.first()->accessibleName(), c.count);
            EXPECT_EQ(counts.first()->hiddenCount(), c.selected - 6);
            EXPECT_GT(counts.first()->x(), shown.last()->x());
        }
        // Nothing but the title: no notes block.
        EXPECT_EQ(view.findChildren<PanelTextView*>().size(), 1);
        // Every tile whole inside the 340-point column, which the tray never widens.
        QList<QWidget*> all(shown.begin(), shown.end());
        for (PanelTrayCountTile* t : counts)
            all.append(t);
        for (QWidget* t : all) {
            const QRect r(t->mapTo(&view, QPoint()), t->size());
            EXPECT_TRUE(view.rect().contains(r));
            // visibleRegion is clipped by each parent in between, so it also finds a tile cut off
            // by an inner container, which the check against the tray's own rectangle would miss.
            EXPECT_EQ(t->visibleRegion().boundingRect(), t->rect());
        }
        EXPECT_LE(view.minimumSizeHint().width(), 340);
    }
}

TEST(PanelTrayViewTest, NotesGoUnderTheTiles) {
    FakeImages images;
    PanelTrayView view(trayOf(2, {"Images and files are pasted one after another"}), images.source());
    present(view, {340, view.sizeHint().height()});
    PanelTextView* note = textView(view, "Images and files are pasted one after another");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->font().pixelSize(), 11);
    // The addresses are compared, so the note has to refer to that very colour token and not just
    // to one that looks the same.
    EXPECT_EQ(&note->color(), &BelorColors::textSubdued());
    PanelTrayTile* tile = tiles(view).last();
    // Both points are mapped into the tray first, because the note and the tile may have different
    // parents. The note's top must lie below the tile's bottom edge.
    EXPECT_GT(note->mapTo(&view, QPoint()).y(), tile->mapTo(&view, QPoint(0, tile->height())).y());
    EXPECT_LE(note->mapTo(&view, QPoint(0, note->height())).y(), view.height());
}

TEST(PanelTrayViewTest, TilesShowTheirClipAndImagesArriveWithoutBlocking) {
    FakeImages images;
    // The fake cache is keyed by item ID and pixel size, so item 2 counts as cached only for
    // requests at 96.
    images.cache[{2, 96}] = solidImage({96, 64}, QColor(200, 30, 30));
    PanelTray tray{"Pasting 6 clips",
                   {{1, 1, Entry::Image{1}, "1, Image 1920 × 1080"},
                    {2, 2, Entry::Image{2}, "2, Image"},
                    {3, 3, Entry::Symbol{"lock"}, "3, Sensitive, API key"},
                    {4, 4, Entry::Swatch{"#FF8000"}, "4, #FF8000"},
                    {5, 5, Entry::Symbol{"paintpalette"}, "5, teal-ish"},
                    {6, 6, Entry::Text{"the first 24 characters"}, "6, the first 24 characters of it"}},
                   0,
                   {}};
    PanelTrayView view(tray, images.source());
    present(view, {340, view.sizeHint().height()});
    const QList<PanelTrayTile*> shown = tiles(view);
    ASSERT_EQ(shown.size(), 6);

    // An uncached image is asked for at 96 pixels and shows the photo symbol until it comes; a cached one at once.
    ASSERT_EQ(images.loads.size(), 1);
    EXPECT_EQ(images.loads.first().itemID, 1);
    EXPECT_EQ(images.loads.first().maxPixelSize, 96);
    EXPECT_FALSE(shown[0]->image());
    ASSERT_TRUE(shown[1]->image());
    // Answers the one request still open, the one for item 1, and the tile must take the image
    // without being rebuilt.
    images.deliver(solidImage({96, 54}, QColor(30, 160, 60)));
    ASSERT_TRUE(shown[0]->image());
    EXPECT_EQ(shown[2]->accessibleName(), "3, Sensitive, API key");

    const QImage shot = view.grab().toImage();
    const auto centre = [&](PanelTrayTile* t) {
        // The grabbed image is in device pixels while widget positions are not, so the point is
        // scaled before it is read. Comparing rgb values avoids differences in how the two colours
        // are stored.
        return shot.pixelColor(t->mapTo(&view, t->square().center()) * shot.devicePixelRatio()).rgb();
    };
    EXPECT_EQ(centre(shown[0]), QColor(30, 160, 60).rgb());
    EXPECT_EQ(centre(shown[1]), QColor(200, 30, 30).rgb());
    // The swatch is parsed from its text: FF, 80 and 00 are 255, 128 and 0.
    EXPECT_EQ(centre(shown[3]), QColor(255, 128, 0).rgb());
    // The badge: the accent colour over the square's top-leading corner.
    const QPoint badge = shown[3]->mapTo(&view, QPoint(4, 4)) * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(badge).rgb(), VimoColors::accent().resolved().rgb());
}

TEST(PanelTrayViewTest, AnImageTileWhoseBytesCannotBeLoadedKeepsThePhotoSymbol) {
    FakeImages images;
    PanelTray tray{"Pasting 2 clips", {{1, 1, Entry::Image{1}, "1, Image"}, {2, 2, Entry::Text{"x"}, "2, x"}}, 0, {}};
    PanelTrayView view(tray, images.source());
    present(view, {340, view.sizeHint().height()});
    // Taken while the load is still open, this picture shows the symbol that stands in for the
    // image.
    const QImage before = view.grab().toImage();
    images.deliver(std::nullopt);
    EXPECT_FALSE(tiles(view).first()->image());
    // The whole picture must be identical, so a failed load may leave neither an empty square nor
    // any other mark.
    EXPECT_EQ(view.grab().toImage(), before);
}
