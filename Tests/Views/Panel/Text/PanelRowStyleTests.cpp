/*
 * Checks how a clip is presented as a row: whether it is set in a monospaced font, which title and
 * detail it shows, and what a screen reader says. Small builders make clips with just the fields a
 * case needs, and PanelRowStyle is asked directly, without a view. Sensitivity cuts across these
 * rules: it forces the monospaced font, keeps recognised text and dimensions of an image out of
 * the row, and reduces the spoken label to the kind of secret.
 */
#include "GermanDefaultLocale.h"
#include "Views/Panel/Logic/PanelRowStyle.h"

using namespace vimo;

namespace {

class PanelRowStyleTest : public GermanDefaultLocale {};

// The other fields keep their defaults, so a case depends only on kind and title unless it sets
// more.
ClipItem item(ClipKind kind, const QString& title = QStringLiteral("x")) {
    ClipItem i;
    i.id = 1;
    i.kind = kind;
    i.title = title;
    return i;
}

ClipItem image(std::optional<QString> ocr, std::optional<qint64> w = std::nullopt,
               std::optional<qint64> h = std::nullopt) {
    // The stored title is the same whatever width and height are passed. A result of "Image" or
    // "640 × 480" therefore cannot have come from it.
    ClipItem i = item(ClipKind::image, QStringLiteral("Image 1920 × 1080"));
    i.ocrText = std::move(ocr);
    i.imageWidth = w;
    i.imageHeight = h;
    return i;
}

// Works on its own copy, so it can wrap item() or image() inside a table.
ClipItem sensitive(ClipItem i, QList<QString> kinds) {
    i.isSensitive = true;
    i.secretKinds = std::move(kinds);
    return i;
}

} // namespace

TEST_F(PanelRowStyleTest, CodeLikeText) {
    // Near misses sit beside the matches: "$ ls" counts but "$5" does not, "~/notes.txt" but not
    // "~user", a leading slash but not the one in "and/or", and "--" but not a lone hyphen between
    // spaces.
    const QList<std::pair<QString, bool>> cases{
        {"a = b", true},       {"x;", true},
        {"{", true},           {"}", true},
        {"a => b", true},      {"a -> b", true},
        {"std::string", true}, {"</div>", true},
        {"f()", true},         {"git commit --amend", true},
        {"$ ls", true},        {"/usr/bin", true},
        {"./run.sh", true},    {"~/notes.txt", true},
        {"$5", false},         {"and/or", false},
        {"~user", false},      {"Hello world", false},
        {"a - b", false},      {"", false},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(PanelRowStyle::isCodeLike(text), code) << text.toStdString();
}

TEST_F(PanelRowStyleTest, MonospacedByKind) {
    // The image, file and link titles contain signs that would count as code in a text clip, so
    // these cases show that the kind decides first. A colour is monospaced whatever its title
    // says, and a sensitive clip whatever its kind.
    const QList<std::tuple<const char*, ClipItem, bool>> cases{
        {"code text", item(ClipKind::text, "let x = 1"), true},
        {"prose text", item(ClipKind::text, "hello there"), false},
        {"code rich text", item(ClipKind::rich, "f()"), true},
        {"colour", item(ClipKind::color, "red"), true},
        {"image", item(ClipKind::image, "a = b"), false},
        {"file", item(ClipKind::file, "/tmp/a"), false},
        {"link", item(ClipKind::link, "https://a.b/?x=1"), false},
        {"sensitive prose", sensitive(item(ClipKind::text, "hello"), {"password"}), true},
        {"sensitive image", sensitive(item(ClipKind::image), {}), true},
    };
    for (const auto& [name, i, mono] : cases)
        EXPECT_EQ(PanelRowStyle::isMonospaced(i), mono) << name;
}

TEST_F(PanelRowStyleTest, FirstTextLine) {
    // The result is the first line with something left after trimming, and no value when there is
    // none. Unicode line separators and wide or non-breaking spaces count as blank as well, but
    // spaces within the line are kept.
    const QList<std::tuple<const char*, std::optional<QString>, std::optional<QString>>> cases{
        {"absent", std::nullopt, std::nullopt},
        {"empty", QString(), std::nullopt},
        {"blank lines, then a padded line", QStringLiteral("\n  \n\t  hello world \t\nnext"), "hello world"},
        {"only spaces and newlines", QStringLiteral(" \n \r\n\t\n "), std::nullopt},
        {"CR LF", QStringLiteral("\r\n\r\nfirst\r\nsecond"), "first"},
        {"vertical tab and form feed", QStringLiteral("\v\f line"), "line"},
        {"NEL, LS and PS", QStringLiteral("\u0085\u2028\u2029 x "), "x"},
        {"wide spaces are trimmed", QStringLiteral("\u3000\u00A0word\u2003"), "word"},
        {"inner spaces stay", QStringLiteral("a  b"), "a  b"},
    };
    for (const auto& [name, text, line] : cases)
        EXPECT_EQ(PanelRowStyle::firstTextLine(text), line) << name;
}

TEST_F(PanelRowStyleTest, TitleAndDetail) {
    const QString line85 = QString(85, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D"); // one character, two UTF-16 units
    QString emoji81;
    // 81 emoji are 162 UTF-16 units. A limit counted in units would cut after 40 of them, whereas
    // 80 characters plus the ellipsis are expected.
    for (int i = 0; i < 81; ++i)
        emoji81 += emoji;
    // An image is titled by the first line of its recognised text, cut after 80 characters, or by
    // "Image" if there is none; exactly 80 get no ellipsis. The detail needs both dimensions. The
    // sensitive image has recognised text and a size, yet shows neither: its stored title stands
    // and the detail is empty.
    const QList<std::tuple<const char*, ClipItem, QString, std::optional<QString>>> cases{
        {"text keeps its title", item(ClipKind::text, "hello"), "hello", std::nullopt},
        {"image with OCR", image(QStringLiteral("\n Invoice 42 \nTotal"), 1920, 1080), "Invoice 42", "1920 × 1080"},
        {"image with a long OCR line", image(line85 + "\nmore"), QString(80, QLatin1Char('a')) + "…", std::nullopt},
        {"image with exactly 80 characters", image(QString(80, QLatin1Char('b'))), QString(80, QLatin1Char('b')),
         std::nullopt},
        {"long line counted in characters", image(emoji81), QString(emoji).repeated(80) + "…", std::nullopt},
        {"image without OCR", image(std::nullopt, 640, 480), "Image", "640 × 480"},
        {"image with blank OCR", image(QStringLiteral(" \n ")), "Image", std::nullopt},
        {"image with one dimension", image(std::nullopt, 640), "Image", std::nullopt},
        {"sensitive image keeps its stored title", sensitive(image(QStringLiteral("secret"), 1, 1), {}),
         "Image 1920 × 1080", std::nullopt},
    };
    for (const auto& [name, i, title, detail] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PanelRowStyle::title(i), title);
        EXPECT_EQ(PanelRowStyle::detail(i), detail);
    }
}

TEST_F(PanelRowStyleTest, AccessibilityLabels) {
    // Copies the clip's title into the row, as the label cases need both, and takes the index
    // counted from zero.
    const auto row = [](ClipItem i, int index) {
        PanelRow r;
        r.item = std::move(i);
        r.index = index;
        r.title = r.item.title;
        return r;
    };
    // Index 2 is spoken as "3 of 12". Each "--" becomes "dash dash" and runs of spaces shrink to
    // one, so "  a   b--c " is read as "a b dash dash c". A sensitive row gives neither its text
    // nor its position, and with several kinds only the first is named: {"jwt", "password"} yields
    // "JSON web token".
    const QList<std::tuple<const char*, PanelRow, PanelSectionKind, int, QString>> cases{
        {"a command line", row(item(ClipKind::text, "git commit --amend"), 2), PanelSectionKind::recent, 12,
         "Recent, 3 of 12, text, git commit dash dash amend"},
        {"pinned link", row(item(ClipKind::link, "https://example.com"), 0), PanelSectionKind::pinned, 1,
         "Pinned, 1 of 1, link, https://example.com"},
        {"result with runs of spaces", row(item(ClipKind::rich, "  a   b--c "), 4), PanelSectionKind::results, 5,
         "Result, 5 of 5, rich, a b dash dash c"},
        {"stack colour", row(item(ClipKind::color, "#FF8000"), 1), PanelSectionKind::stack, 3,
         "In stack, 2 of 3, color, #FF8000"},
        {"sensitive names only the kind", row(sensitive(item(ClipKind::text, "sk-live-123"), {"jwt", "password"}), 0),
         PanelSectionKind::recent, 9, "Sensitive, JSON web token, masked"},
        {"sensitive without a kind", row(sensitive(item(ClipKind::text, "hunter2"), {}), 0), PanelSectionKind::recent,
         9, "Sensitive, Sensitive item, masked"},
    };
    for (const auto& [name, r, section, total, label] : cases)
        EXPECT_EQ(PanelRowStyle::accessibilityLabel(r, section, total), label) << name;
}
