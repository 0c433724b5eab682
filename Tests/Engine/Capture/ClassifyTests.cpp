// Classification, titles, content hashes and file-URL lists.
#include "Engine/Capture/ClipClassifier.h"
#include "Engine/Capture/ContentHasher.h"
#include "Engine/Capture/FileURLList.h"
#include "Models/PasteboardType.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

ClipRepresentation rep(const QString& type, const QByteArray& data) {
    return ClipRepresentation{type, data, 0};
}
// Encodes as UTF-8; rows that need invalid bytes call `rep` directly.
ClipRepresentation text(const QString& t) {
    return rep(PasteboardType::plainText(), t.toUtf8());
}

// Encodes a plain red image in memory, so the tests need no image files. `format` is the name of a
// Qt image writer, such as "PNG".
QByteArray image(int w, int h, const char* format) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// The static buffer keeps the returned pointer valid after the call, but the next call replaces
// its contents. Use one result at a time.
const char* kindName(ClipKind k) {
    static QByteArray name;
    name = rawValue(k).toLatin1();
    return name.constData();
}

} // namespace

TEST(Classify, KindsAndTitles) {
    // The two sizes differ so that the title and dimensions reveal which image was measured.
    const QByteArray png = image(1280, 720, "PNG");
    const QByteArray otherPng = image(20, 10, "PNG");
    // The rows fix the order of precedence when several representations are present. A file wins
    // over an image, and a link in the plain text wins over HTML, while HTML beside ordinary text
    // is rich. Bytes that do not decode as an image keep the image kind, but lose the dimensions
    // in both title and fields. Rich content without plain text gets an empty title, not one taken
    // from its markup.
    struct Case {
        const char* name;
        QList<ClipRepresentation> reps;
        ClipKind kind;
        QString title;
        std::optional<qint64> width, height;
    } cases[] = {
        {"file beats image",
         {rep(PasteboardType::fileURL(), "file:///tmp/a.txt"), rep(PasteboardType::png(), png)},
         ClipKind::file,
         "a.txt",
         {},
         {}},
        {"first image type in list order",
         {rep(PasteboardType::png(), png), rep(PasteboardType::tiff(), otherPng)},
         ClipKind::image,
         QString::fromUtf8("Image \u00b7 1280 \u00d7 720"),
         1280,
         720},
        {"corrupt image", {rep(PasteboardType::jpeg(), "not a jpeg")}, ClipKind::image, "Image", {}, {}},
        {"link", {text("  https://example.com/a?b=1\n")}, ClipKind::link, "https://example.com/a?b=1", {}, {}},
        {"url flavour when the text is not UTF-8",
         {rep(PasteboardType::plainText(), "\xff\xfe"), rep(PasteboardType::url(), "http://example.org")},
         ClipKind::link,
         "http://example.org",
         {},
         {}},
        {"hex colour", {text("#a1b2c3")}, ClipKind::color, "#a1b2c3", {}, {}},
        {"rich text", {rep(PasteboardType::rtf(), "{\\rtf1 hi}"), text("hi")}, ClipKind::rich, "hi", {}, {}},
        {"rich without text", {rep(PasteboardType::html(), "<b>x</b>")}, ClipKind::rich, "", {}, {}},
        {"rich link is a link",
         {rep(PasteboardType::html(), "<a>"), text("https://a.example")},
         ClipKind::link,
         "https://a.example",
         {},
         {}},
        {"plain text", {text("hello\n\tworld")}, ClipKind::text, "hello world", {}, {}},
    };
    for (const Case& c : cases) {
        const ClipClassification got = ClipClassifier::classify(c.reps);
        EXPECT_EQ(got.kind, c.kind) << c.name << " got " << kindName(got.kind);
        EXPECT_EQ(got.title, c.title) << c.name;
        EXPECT_EQ(got.imageWidth, c.width) << c.name;
        EXPECT_EQ(got.imageHeight, c.height) << c.name;
    }
}

// White space around the address is ignored, but inside it disqualifies the text, so two addresses
// on two lines are not one link. The scheme may be in any case, must be http or https, and needs a
// host after it.
TEST(Classify, Links) {
    struct Case {
        const char* text;
        bool link;
    } cases[] = {
        {"https://example.com", true},
        {" http://example.com/x \n", true},
        {"HTTPS://Example.com", true},
        {"https://exa mple.com", false},
        {"ftp://example.com", false},
        {"https://", false},
        {"https://a.com\nhttps://b.com", false},
        {"example.com", false},
        {"", false},
        {"mailto:a@b.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipClassifier::isSingleWebURL(QString::fromUtf8(c.text)), c.link) << c.text;
}

// Hex colours have 3, 4, 6 or 8 digits, and the accepted rows all contain a letter: "#123456"
// looks more like a number and is refused, while "#a1b2c3" passes. "#abcde" fails on length alone.
// Functional forms must fill the whole text, and an alpha of ".5" is refused where "0.5" is
// accepted.
TEST(Classify, Colours) {
    struct Case {
        const char* text;
        bool colour;
    } cases[] = {
        {"#AbC", true},
        {"#abcd", true},
        {"#a1b2c3", true},
        {"#A1B2C3D4", true},
        {" #fff\n", true},
        {"#123", false},
        {"#12345", false},
        {"#abcde", false},
        {"#123456", false},
        {"#999", false},
        {"rgb(255, 0, 0)", true},
        {"RGBA(10 20 30 / 50%)", true},
        {"rgba(1,2,3,0.5)", true},
        {"hsl(120deg 50% 50%)", true},
        {"hsla(1, 2%, 3%, .5)", false},
        {"hsla(1, 2%, 3%, 0.5)", true},
        {"rgb(1,2)", false},
        {"rgb(1,2,3) x", false},
        {"#ggg", false},
    };
    // Goes through the full classification, so a colour must also win over the plain text kind.
    for (const Case& c : cases)
        EXPECT_EQ(ClipClassifier::classify({text(QString::fromUtf8(c.text))}).kind == ClipKind::color, c.colour)
            << c.text;
}

TEST(Classify, TextTitles) {
    // Titles stop at 300 characters.
    EXPECT_EQ(ClipClassifier::textTitle(QString(5000, QLatin1Char('a'))).size(), 300);
    EXPECT_EQ(ClipClassifier::textTitle(QStringLiteral("  a \n\t b  ")), "a b");
    // The no-break space and the em space count as white space too, so nothing is left.
    EXPECT_EQ(ClipClassifier::textTitle(QStringLiteral(" \n\u00a0\u2003 ")), "");
    // Only the first 2,400 characters are looked at, however much white space they hold.
    EXPECT_EQ(ClipClassifier::textTitle(QString(2400, QLatin1Char(' ')) + QStringLiteral("late")), "");
    // Characters, not UTF-16 units: 300 astral characters survive whole.
    QString astral;
    // Each emoji takes two UTF-16 units, so the 300 characters kept out of 400 measure 600 in
    // `size()`.
    for (int i = 0; i < 400; ++i)
        astral += QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(ClipClassifier::textTitle(astral).size(), 600);
}

// Bracketed times are removed only when the source is the chat application, under either of its
// two identifiers. Any other source, or none, leaves the title as it was.
TEST(Classify, ChatTitles) {
    const QString slack = ClipClassifier::chatApplicationBundleID();
    EXPECT_EQ(ClipClassifier::rowTitle("[10:42 AM] build passed", slack), "build passed");
    // Times are removed anywhere in the text, with or without AM or PM, and the gaps left behind
    // close to a single space.
    EXPECT_EQ(ClipClassifier::rowTitle("Ann [9:41] hi [11:05 PM] there", slack), "Ann hi there");
    EXPECT_EQ(ClipClassifier::rowTitle("[10:42 AM] build passed", QString("slack")), "build passed"); // its Linux build
    EXPECT_EQ(ClipClassifier::rowTitle("[10:42 AM] build passed", QString("com.other.app")), "[10:42 AM] build passed");
    EXPECT_EQ(ClipClassifier::rowTitle("[10:42 AM] build passed", std::nullopt), "[10:42 AM] build passed");
    // A lower-case "am" does not match the pattern, so the bracket stays.
    EXPECT_EQ(ClipClassifier::rowTitle("[10:42 am] build", slack), "[10:42 am] build");
    // With no time to remove, even the double space is preserved.
    EXPECT_EQ(ClipClassifier::rowTitle("no  brackets", slack), "no  brackets");
}

TEST(Classify, FileTitles) {
    // The first file gives the name and the other two are only counted.
    EXPECT_EQ(ClipClassifier::fileTitle("file:///home/u/x.txt\nfile:///b\nfile:///c", std::nullopt),
              "x.txt and 2 more");
    // Without a file URL in the data, the last component of the second argument is used. A blank
    // or absent value leads to the generic "File".
    EXPECT_EQ(ClipClassifier::fileTitle("https://example.com/a.txt", QString("/home/u/notes/todo.md")), "todo.md");
    EXPECT_EQ(ClipClassifier::fileTitle("https://example.com/a.txt", QString("  ")), "File");
    EXPECT_EQ(ClipClassifier::fileTitle("https://example.com/a.txt", std::nullopt), "File");
    EXPECT_EQ(ClipClassifier::fileTitle("file:///home/u/My%20Report.pdf", std::nullopt), "My Report.pdf");
    // An encoded slash belongs to the name; it does not split it.
    EXPECT_EQ(ClipClassifier::fileTitle("file:///tmp/a%2Fb.txt", std::nullopt), "a/b.txt");
    // The trailing slash does not produce an empty name; the folder before it is used.
    EXPECT_EQ(ClipClassifier::fileTitle("file:///home/u/folder/", std::nullopt), "folder");
    // A second entry that does not qualify still counts in "more".
    EXPECT_EQ(ClipClassifier::fileTitle("file:///a.txt\nnot a url", std::nullopt), "a.txt and 1 more");
}

TEST(Classify, PixelSizeFromHeaders) {
    EXPECT_EQ(ClipClassifier::pixelSize(image(3, 2, "PNG")), QSize(3, 2));
    EXPECT_EQ(ClipClassifier::pixelSize(image(64, 48, "JPEG")), QSize(64, 48));
    EXPECT_EQ(ClipClassifier::pixelSize(QByteArray()), std::nullopt);
    // Ten bytes hold the PNG signature but end before the header's width and height. The result is
    // no value, not an empty size.
    EXPECT_EQ(ClipClassifier::pixelSize(image(3, 2, "PNG").left(10)), std::nullopt);
}

// Hashes are written as lower-case hex, so comparing them as text depends on that case.
TEST(ContentHash, HexOfSHA256AndOneTrailingNewline) {
    EXPECT_EQ(ContentHasher::hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ContentHasher::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // One line ending goes at most, and "\r\n" counts as one. In "abc\n\r" the final "\r" is an
    // ending by itself, so the "\n" before it stays.
    struct Case {
        QByteArray in, out;
    } cases[] = {{"abc", "abc"},       {"abc\n", "abc"},     {"abc\r\n", "abc"}, {"abc\r", "abc"},
                 {"abc\n\n", "abc\n"}, {"abc\n\r", "abc\n"}, {"", ""},           {"\n", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ContentHasher::trimmingOneTrailingNewline(c.in), c.out) << c.in.toStdString();
}

TEST(FileURLs, SplitJoinAndTitle) {
    // Entries are trimmed and blank lines dropped, so the result has two entries despite the empty
    // line between them.
    EXPECT_EQ(FileURLList::split("file:///a\r\n\r\n  file:///b  \n"), (QList<QString>{"file:///a", "file:///b"}));
    // Unicode line and next-line separators, vertical tab, form feed and carriage return all end
    // an entry, not just the newline.
    EXPECT_EQ(FileURLList::split(QString::fromUtf8("a\u2028b\u0085c\vd\fe\rf").toUtf8()),
              (QList<QString>{"a", "b", "c", "d", "e", "f"}));
    // The valid first line is not salvaged; bad bytes anywhere empty the whole list.
    EXPECT_TRUE(FileURLList::split("file:///a\n\xff\xfe").isEmpty()); // invalid UTF-8: nothing
    EXPECT_TRUE(FileURLList::split(" \t \n").isEmpty());
    EXPECT_EQ(FileURLList::joined({"file:///a", "file:///b"}), QByteArray("file:///a\nfile:///b"));
    // Joining and splitting are inverses for clean entries such as these.
    EXPECT_EQ(FileURLList::split(FileURLList::joined({"file:///a", "file:///b"})),
              (QList<QString>{"file:///a", "file:///b"}));

    EXPECT_EQ(FileURLList::title({"file:///x.txt", "file:///y", "file:///z"}, 300), QString("x.txt and 2 more"));
    // No file URL means no value here, which leaves the choice of a fallback to the caller.
    EXPECT_EQ(FileURLList::title({"https://example.com/x.txt"}, 300), std::nullopt);
    EXPECT_EQ(FileURLList::title({"not a url at all"}, 300), std::nullopt);
    // The limit applies to the finished title, so at 10 characters the name is cut and the "and 1
    // more" part disappears.
    EXPECT_EQ(FileURLList::title({"file:///a-very-long-name.txt", "file:///b"}, 10), QString("a-very-lon"));
    // The web address cannot supply the name, but it still counts: two entries less the one named
    // leaves 1 more.
    EXPECT_EQ(FileURLList::title({"https://e.com/x", "file:///second.txt"}, 300), QString("second.txt and 1 more"));
}
