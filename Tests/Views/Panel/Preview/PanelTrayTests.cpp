/*
 * Checks the tray that lists several clips about to be pasted: its title, its numbered tiles, the
 * count of clips without a tile and the note on images and files. The fixture tests pass a list of
 * items and a paste mode to tray(), while the last test calls the static functions for a tile's
 * content and label directly. Those labels carry no number; the ones in a tray's entries start
 * with the clip's position.
 */
#include "PreviewFixture.h"

using namespace vimo;
using namespace vimo::test;
using Entry = PanelTray::Entry;

TEST_F(PreviewTest, TrayOfNineShowsSixTilesAndCountsTheRest) {
    QList<ClipItem> items;
    for (int i = 1; i <= 9; ++i)
        items << item(i, ClipKind::text, QStringLiteral("clip %1").arg(i));
    // The three modes must give the same tray for plain texts, so title, tiles and notes are
    // compared in each.
    for (MultiPasteMode mode : {MultiPasteMode::merge, MultiPasteMode::bundle, MultiPasteMode::stack}) {
        const PanelTray t = builder.tray(items, mode);
        EXPECT_EQ(t.title, QStringLiteral("Pasting 9 clips"));
        ASSERT_EQ(t.entries.size(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(t.entries[i].id, i + 1);
            EXPECT_EQ(t.entries[i].number, i + 1);
            // arg() replaces both %1 markers, so i = 0 gives "1, clip 1".
            EXPECT_EQ(t.entries[i].label, QStringLiteral("%1, clip %1").arg(i + 1));
        }
        EXPECT_EQ(t.hiddenCount, 3);
        EXPECT_TRUE(t.notes.isEmpty());
    }
    // Until now no app was in front and the title ended after the count; with one set, its name is
    // added.
    frontmost.front = AppRef{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Notes")};
    EXPECT_EQ(builder.tray(items, MultiPasteMode::merge).title, QStringLiteral("Pasting 9 clips into Notes"));
    // Exactly six clips fill the tiles, so nothing is hidden; this is the edge of the limit.
    EXPECT_EQ(builder.tray(items.mid(0, 6), MultiPasteMode::merge).hiddenCount, 0);
}

// The note needs at least one image or file and a second item beside it, in either order. A lone
// image has nothing to follow, and an empty list must work too.
TEST_F(PreviewTest, TrayNoteOnlyWhenImagesOrFilesGoAlongOthers) {
    const ClipItem a = item(1, ClipKind::text, "a"), b = item(2, ClipKind::rich, "b");
    const ClipItem shot = item(3, ClipKind::image, "Image"), doc = item(4, ClipKind::file, "x.pdf");
    const QString note = QStringLiteral("Images and files are pasted one after another");
    const QList<std::tuple<const char*, QList<ClipItem>, QList<QString>>> cases{
        {"two texts", {a, b}, {}},
        {"a text and an image", {a, shot}, {note}},
        {"a file and a text", {doc, a}, {note}},
        {"a lone image", {shot}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& [name, items, notes] : cases)
        EXPECT_EQ(builder.tray(items, MultiPasteMode::merge).notes, notes) << name;
}

// The ids run 1, 3, 2 here, so position and id differ: the image is labelled 3 but its content
// carries id 2. Its recognised text replaces the title, and the secret's masked title does not
// appear.
TEST_F(PreviewTest, TrayLabelsNameSecretsByKindOnly) {
    ClipItem shot = item(2, ClipKind::image, "Image");
    shot.ocrText = QStringLiteral("Receipt");
    shot.imageWidth = 800;
    shot.imageHeight = 600;
    const QList<ClipItem> items{item(1, ClipKind::text, "hello"),
                                sensitive(item(3, ClipKind::text, "sk-••"), {"generic-api-key"}), shot};
    const PanelTray t = builder.tray(items, MultiPasteMode::bundle);
    ASSERT_EQ(t.entries.size(), 3);
    EXPECT_EQ(t.entries[0].label, QStringLiteral("1, hello"));
    EXPECT_EQ(t.entries[1].label, QStringLiteral("2, Sensitive, API key"));
    EXPECT_EQ(t.entries[2].label, QStringLiteral("3, Receipt 800 × 600"));
    EXPECT_EQ(t.entries[2].content, Entry::Content(Entry::Image{2}));
}

TEST(PanelTrayTiles, ContentAndLabelOfEachKind) {
    const auto make = [](ClipKind kind, const QString& title) {
        ClipItem i;
        i.id = 9;
        i.kind = kind;
        i.title = title;
        return i;
    };
    // The title would parse as a colour, so the expected lock shows that sensitivity is checked
    // before the kind and no swatch gives the value away.
    ClipItem secret = make(ClipKind::color, "#FF0000");
    secret.isSensitive = true;
    ClipItem kindless = make(ClipKind::text, "••");
    kindless.isSensitive = true;
    ClipItem sized = make(ClipKind::image, "Image");
    sized.imageWidth = 1920;
    sized.imageHeight = 1080;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D");
    // "#abc" becomes "#AABBCC" by doubling each digit, while the label keeps the title as it is.
    // The long text is cut to 24 emoji, 48 UTF-16 units, in the tile only; its label keeps all 30.
    const QList<std::tuple<const char*, ClipItem, Entry::Content, QString>> cases{
        {"sensitive colour", secret, Entry::Symbol{"lock"}, "Sensitive, Sensitive item"},
        {"sensitive without kind", kindless, Entry::Symbol{"lock"}, "Sensitive, Sensitive item"},
        {"image", sized, Entry::Image{9}, "Image 1920 × 1080"},
        {"file", make(ClipKind::file, "a.pdf"), Entry::Symbol{"doc"}, "a.pdf"},
        {"link", make(ClipKind::link, "https://a.b"), Entry::Symbol{"link"}, "https://a.b"},
        {"colour that parses", make(ClipKind::color, "#abc"), Entry::Swatch{"#AABBCC"}, "#abc"},
        {"colour that does not", make(ClipKind::color, "sea green"), Entry::Symbol{"paintpalette"}, "sea green"},
        {"short text", make(ClipKind::text, "hi"), Entry::Text{"hi"}, "hi"},
        {"long rich text is cut to 24 characters", make(ClipKind::rich, emoji.repeated(30)),
         Entry::Text{emoji.repeated(24)}, emoji.repeated(30)},
    };
    for (const auto& [name, i, content, label] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PanelPreviewBuilder::trayContent(i), content);
        EXPECT_EQ(PanelPreviewBuilder::trayLabel(i), label);
    }
}
