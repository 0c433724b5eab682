/*
 * Checks the translation between X11 target names and the engine's pasteboard types in both
 * directions, on plain values and without an X server. For reading, an owner's targets become
 * types, a type becomes the targets to ask for, and the received bytes are decoded into the
 * engine's form. For writing, each representation is expanded into the targets that serve it,
 * followed by the markers. One round trip chains all four functions, so a change to how a format
 * is written needs its match on the reading side.
 */
#include "Models/PasteboardType.h"
#include "Platform/X11/ClipboardTypeNames.h"

#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::x11;

TEST(ClipboardTypeNamesTest, TargetsBecomeEngineTypesInOwnerOrderEachOnce) {
    // Fifteen targets become nine types. The four that belong to the selection protocol (TARGETS,
    // TIMESTAMP, MULTIPLE, SAVE_TARGETS) are dropped, and the three text targets collapse into one
    // plain text entry at the place of the first. Names without a mapping, such as image/bmp, pass
    // through unchanged.
    const QList<QByteArray> targets{"TARGETS",
                                    "TIMESTAMP",
                                    "MULTIPLE",
                                    "text/html",
                                    "UTF8_STRING",
                                    "STRING",
                                    "text/plain",
                                    "image/png",
                                    "text/uri-list",
                                    "text/x-moz-url",
                                    "text/rtf",
                                    "x-kde-passwordManagerHint",
                                    "app.vimo.Vimo.internal",
                                    "image/bmp",
                                    "SAVE_TARGETS"};
    const QList<QString> expected{PasteboardType::html(),      PasteboardType::plainText(),
                                  PasteboardType::png(),       PasteboardType::fileURL(),
                                  PasteboardType::url(),       PasteboardType::rtf(),
                                  PasteboardType::concealed(), QStringLiteral("app.vimo.Vimo.internal"),
                                  QStringLiteral("image/bmp")};
    EXPECT_EQ(typesForTargets(targets), expected);
}

TEST(ClipboardTypeNamesTest, PlainTextIsReadFromTheBestOfferedTarget) {
    // The result follows our preference, not the owner's order: STRING is offered first but asked
    // for last, as it is Latin-1 and cannot hold every character.
    EXPECT_EQ(targetsToRead(PasteboardType::plainText(), {"STRING", "text/plain", "UTF8_STRING"}),
              (QList<QByteArray>{"UTF8_STRING", "text/plain", "STRING"}));
    EXPECT_EQ(targetsToRead(PasteboardType::plainText(), {"image/png"}), QList<QByteArray>{});
    EXPECT_EQ(targetsToRead(PasteboardType::plainText(), {"text/plain;charset=UTF-8"}),
              QList<QByteArray>{"text/plain;charset=UTF-8"});
    // A type without a mapping is read from the target of the same name.
    EXPECT_EQ(targetsToRead(QStringLiteral("org.example.marker"), {"org.example.marker"}),
              QList<QByteArray>{"org.example.marker"});
}

TEST(ClipboardTypeNamesTest, DecodingTranslatesTheFormatsThatDiffer) {
    struct Case {
        QString type;
        QByteArray target;
        QByteArray data;
        std::optional<QByteArray> expected;
    };
    // Thirteen UTF-16 characters, the link, a line feed and a title, make 26 bytes. The length is
    // given because a plain C string would end at the first zero byte.
    const QByteArray mozURL = QByteArray("h\0t\0t\0p\0s\0:\0/\0/\0a\0.\0b\0\n\0T\0", 26);
    // An expected nullopt means the target held nothing usable, such as a uri-list without a file
    // link or a link made only of marks and white space. The first row turns four Latin-1 bytes
    // into five of UTF-8. In the first uri-list the comment and the https line go, FILE: counts as
    // a file link despite its case, and the two that remain are joined by a line feed with none at
    // the end. PNG bytes must come through untouched.
    const Case cases[] = {
        {PasteboardType::plainText(), "STRING", "caf\xe9", QByteArray("caf\xc3\xa9")},
        {PasteboardType::plainText(), "UTF8_STRING", "caf\xc3\xa9", QByteArray("caf\xc3\xa9")},
        {PasteboardType::fileURL(), "text/uri-list", "# comment\r\nfile:///a%20b\r\nhttps://x.org/\r\nFILE:///c\r\n",
         QByteArray("file:///a%20b\nFILE:///c")},
        {PasteboardType::fileURL(), "text/uri-list", "https://x.org/\r\n", std::nullopt},
        {PasteboardType::url(), "text/x-moz-url", mozURL, QByteArray("https://a.b")},
        {PasteboardType::url(), "text/x-moz-url", "https://c.d\nTitle", QByteArray("https://c.d")},
        // UTF-16 without a byte-order mark and without a zero byte: every character is above U+00FF.
        {PasteboardType::url(), "text/x-moz-url", QByteArray("\x30\x04\x31\x04\x32\x04", 6),
         QByteArray("\xd0\xb0\xd0\xb1\xd0\xb2")},
        // Marks in either byte order and white space before the link are not part of it.
        {PasteboardType::url(), "text/x-moz-url", QByteArray("\xfe\xff\xff\xfe\xfe\xff\0a\0.\0b", 12),
         QByteArray("a.b")},
        {PasteboardType::url(), "text/x-moz-url",
         QByteArray("\xff\xfe \0\xff\xfe\xfe\xff"
                    "a\0.\0b\0\n\0T\0",
                    18),
         QByteArray("a.b")},
        {PasteboardType::url(), "text/x-moz-url", QByteArray("\xff\xfe\xff\xfe \0\n\0T\0", 10), std::nullopt},
        {PasteboardType::png(), "image/png", QByteArray("\x89PNG\0\1", 6), QByteArray("\x89PNG\0\1", 6)},
        {PasteboardType::html(), "text/html", QByteArray("\xff\xfe<\0b\0>\0", 8), QByteArray("<b>")},
        {PasteboardType::html(), "text/html", QByteArray("<b>\xc3\xa9"), QByteArray("<b>\xc3\xa9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeRead(c.type, c.target, c.data), c.expected) << c.type.toStdString() << " " << c.data.data();
}

TEST(ClipboardTypeNamesTest, WritesServeEveryTargetOfATypeThenTheMarkers) {
    const QList<ClipRepresentation> reps{
        {PasteboardType::plainText(), "caf\xc3\xa9", 7},
        {PasteboardType::html(), "<b>x</b>", 6},
        {PasteboardType::fileURL(), "file:///a\nfile:///b", 0},
        {PasteboardType::url(), "https://a.b", 8},
    };
    // TARGETS is passed as a marker to show that a name the protocol itself answers is not served
    // as data; it is absent from the names below.
    const QList<ServedTarget> served =
        targetsForWrite(reps, {PasteboardType::internalMarker(), PasteboardType::concealed(),
                               PasteboardType::transient(), QStringLiteral("TARGETS")});
    QList<QByteArray> names;
    for (const ServedTarget& t : served)
        names.append(t.target);
    EXPECT_EQ(names, (QList<QByteArray>{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT",
                                        "text/html", "text/uri-list", "x-special/gnome-copied-files", "text/x-moz-url",
                                        "app.vimo.Vimo.internal", "x-kde-passwordManagerHint",
                                        "org.nspasteboard.TransientType"}));
    // Gives an empty ServedTarget for a name that is not served, so a check for empty data alone
    // cannot prove that a target is there.
    auto find = [&](const QByteArray& name) {
        for (const ServedTarget& t : served)
            if (t.target == name)
                return t;
        return ServedTarget{};
    };
    EXPECT_EQ(find("STRING").data, QByteArray("caf\xe9"));
    // TEXT leaves the encoding to the owner, so the reply has to name the one used; the property
    // type therefore differs from the target.
    EXPECT_EQ(find("TEXT").propertyType, QByteArray("UTF8_STRING"));
    // In a uri-list every line ends in CR LF, the last one too. The GNOME format below starts with
    // the action and has no line end after the last link.
    EXPECT_EQ(find("text/uri-list").data, QByteArray("file:///a\r\nfile:///b\r\n"));
    EXPECT_EQ(find("x-special/gnome-copied-files").data, QByteArray("copy\nfile:///a\nfile:///b"));
    // Compared after decoding, because the served bytes are UTF-16 and may begin with a mark.
    EXPECT_EQ(decodeRead(PasteboardType::url(), "text/x-moz-url", find("text/x-moz-url").data),
              QByteArray("https://a.b"));
    EXPECT_EQ(find("x-kde-passwordManagerHint").data, QByteArray("secret"));
    EXPECT_TRUE(find("app.vimo.Vimo.internal").data.isEmpty());
    // Tells a marker served with empty data from one that is missing, which the line above cannot
    // do.
    EXPECT_FALSE(find("app.vimo.Vimo.internal").target.isEmpty());
}

TEST(ClipboardTypeNamesTest, RoundTripOfEveryCaptureTypeThroughItsTargets) {
    for (const QString& type : PasteboardType::capturePriority()) {
        // A uri-list without a file link decodes to nothing, so file URLs need a sample of their
        // own. The other types share ASCII text that is also a valid link.
        const QByteArray data = type == PasteboardType::fileURL() ? "file:///tmp/x" : "https://example.org/";
        const QList<ServedTarget> served = targetsForWrite({{type, data, 0}}, {});
        ASSERT_FALSE(served.isEmpty()) << type.toStdString();
        QList<QByteArray> offered;
        for (const ServedTarget& t : served)
            offered.append(t.target);
        EXPECT_EQ(typesForTargets(offered).value(0), type);
        // Takes the target a reader would ask for first, which need not be the first one served.
        // If none matched, `back` would stay empty and the comparison would fail.
        const QByteArray first = targetsToRead(type, offered).value(0);
        std::optional<QByteArray> back;
        for (const ServedTarget& t : served)
            if (t.target == first)
                back = decodeRead(type, t.target, t.data);
        EXPECT_EQ(back, data) << type.toStdString();
    }
}

// What we serve as text/x-moz-url reads back as the same link, whatever it starts with. Written as UTF-16
// little-endian, a leading U+FFFE would read as a big-endian mark and a leading U+FEFF as our own mark.
TEST(ClipboardTypeNamesTest, LinksComeBackFromTheirMozURLByteForByte) {
    struct Case {
        QString link;
        QByteArray expected; // what is read back (UTF-8)
    };
    // White space and marks are dropped in front of the link, and white space after it, but marks
    // that follow the link belong to it: U+FEFF and U+FFFE at the end come back as EF BB BF and EF
    // BF BE.
    const Case cases[] = {
        {QStringLiteral("https://a.b/"), "https://a.b/"},
        {QString(QChar(0xFFFE)) + QStringLiteral("https://a.b/"), "https://a.b/"},
        {QString(QChar(0xFEFF)) + QStringLiteral("https://a.b/"), "https://a.b/"},
        {QStringLiteral(" ") + QChar(0xFEFF) + QChar(0xFFFE) + QStringLiteral(" https://a.b/ "), "https://a.b/"},
        {QString::fromUtf8("\xd0\xb0\xd0\xb1"), "\xd0\xb0\xd0\xb1"}, // no zero byte: written with a mark
        {QString(QChar(0xFFFE)) + QString::fromUtf8("\xd0\xb0"), "\xd0\xb0"},
        {QStringLiteral("https://a.b/") + QChar(0xFEFF) + QChar(0xFFFE),
         QByteArray("https://a.b/\xef\xbb\xbf\xef\xbf\xbe")},
    };
    for (const Case& c : cases) {
        const QList<ServedTarget> served = targetsForWrite({{PasteboardType::url(), c.link.toUtf8(), 0}}, {});
        ASSERT_EQ(served.size(), 1);
        // Looks at the raw bytes as well, since decoding with our own reader would not show how
        // another program takes a leading FE FF.
        EXPECT_FALSE(served[0].data.startsWith("\xfe\xff")) << c.expected.toStdString();
        EXPECT_EQ(decodeRead(PasteboardType::url(), served[0].target, served[0].data), c.expected)
            << c.expected.toStdString();
    }
}
