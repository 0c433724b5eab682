/*
 * Tests for turning HTML and RTF bytes into the text a reader would see. Both conversions drop
 * markup and hidden content and decode character escapes, but only the RTF one can report that its
 * input is not of its format. The last test feeds both with large malformed input, where repeated
 * scanning or recursion would show.
 */
#include "Engine/Cleanup/RichPlainText.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

struct Case {
    const char* name;
    QByteArray input;
    QString expected;
};

TEST(RichPlainText, HTMLGivesTheTextAReaderSees) {
    // A block element gives a line break at its start and another at its end, so two adjacent divs
    // are two breaks apart. Cells do the same with tabs. Inline tags give nothing, which is why
    // "ab" and "cd" join.
    const Case cases[] = {
        {"tags dropped, inline elements join", "<p>key <b>ab</b>cd<span class=\"x\">ef</span></p>", "\nkey abcdef\n"},
        {"blocks and line breaks separate words", "<div>one</div><div>two<br>three</div><li>four",
         "\none\n\ntwo\nthree\n\nfour"},
        {"cells separated by tabs", "<table><tr><td>a</td><td>b</td></tr></table>", "\n\n\ta\t\tb\t\n\n"},
        {"comments, doctype and processing instructions", "<!DOCTYPE html><!-- ghp_hidden --><?xml x?>shown", "shown"},
        {"script, style and title content", "<title>t</title><style>p{}</style><SCRIPT>var k=1</script >body", "body"},
        {"a > inside a quoted attribute", "<a href=\"x>y\" title='>'>link</a>", "link"},
        {"character references", "a&amp;b &lt;c&gt; &#x67;&#104;p&#95; &quot;&nbsp;&apos;", "a&b <c> ghp_ \" '"},
        {"unknown or broken references stay as written", "&bogus; &amp &#; &#xzz;", "&bogus; &amp &#; &#xzz;"},
        {"out-of-range references become a replacement character", "&#0;&#x110000;&#xD800;", QString(3, QChar(0xFFFD))},
        {"a lone < is text", "a < b <3", "a < b <3"},
        {"an unfinished tag ends the text", "text <p class=\"open", "text "},
        {"UTF-8 kept, invalid bytes replaced", "caf\xc3\xa9 \xff", QString::fromUtf8("caf\u00e9 \uFFFD")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RichPlainText::fromHTML(c.input), c.expected) << c.name;
}

TEST(RichPlainText, RTFGivesTheTextAReaderSees) {
    const Case cases[] = {
        {"control words dropped, delimiter space eaten",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 \\cf1 key ab}",
         "key ab"},
        {"paragraphs, lines and tabs", "{\\rtf1 one\\par two\\line three\\tab four\\\nfive}",
         "one\ntwo\nthree\tfour\nfive"},
        {"source line ends are not text", "{\\rtf1 gh\np_\r\nab}", "ghp_ab"},
        {"ignorable and hidden destinations", "{\\rtf1{\\*\\generator W;}{\\info{\\title T}}{\\pict 0a0b}shown}",
         "shown"},
        {"a field shows its result, not its instruction",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", "link"},
        {"escaped characters", "{\\rtf1 a\\{b\\}c\\\\d\\~e\\_f\\-g}", "a{b}c\\d e-fg"},
        {"Windows-1252 hex escapes", "{\\rtf1 caf\\'e9 \\'93q\\'94}", QString::fromUtf8("caf\u00e9 \u201cq\u201d")},
        {"Unicode with its fallback skipped", "{\\rtf1\\uc1 \\u233?t\\uc2 \\u-10179\\'3f\\'3f\\u-8704 ??}",
         QString::fromUtf8("\u00e9t") + QString::fromUcs4(U"\U0001F600")},
        {"binary data skipped", "{\\rtf1 a\\bin3 {}\\b}", "ab"},
        {"group state ends with the group", "{\\rtf1{\\*\\x hidden{nested}}after}", "after"},
        {"leading white space allowed", "  \n{\\rtf1 x}", "x"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> text = RichPlainText::fromRTF(c.input);
        // Stops here on an absent result, because the next line reads the value.
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(*text, c.expected) << c.name;
    }
    // Input without an RTF header, empty input included, gives no value at all, which callers can
    // tell apart from an RTF document without text.
    EXPECT_FALSE(RichPlainText::fromRTF("plain text"));
    EXPECT_FALSE(RichPlainText::fromRTF(""));
}

TEST(RichPlainText, HostileInputCostsOnePass) {
    // Deep nesting, endless tags and references: each megabyte is read once, without recursion.
    const QByteArray deep = "{\\rtf1 " + QByteArray(1'000'000, '{') + "x" + QByteArray(1'000'000, '}') + "y";
    // The closing braces match all but the first group, so "y" is still inside the document and is
    // shown.
    EXPECT_EQ(RichPlainText::fromRTF(deep), QStringLiteral("xy"));
    EXPECT_EQ(RichPlainText::fromHTML(QByteArray(1'000'000, '<')), QString(1'000'000, QLatin1Char('<')));
    QByteArray refs;
    while (refs.size() < 1'000'000)
        refs += "&#x1F600;<b>";
    // Each 12-byte unit yields one emoji, which takes two UTF-16 units in a QString. The tags add
    // nothing.
    EXPECT_EQ(RichPlainText::fromHTML(refs).size(), 2 * (refs.size() / 12));
    QByteArray scripts;
    while (scripts.size() < 1'000'000)
        scripts += "<script>a";
    // The first script is never closed, so all that follows is its content and nothing is shown.
    EXPECT_EQ(RichPlainText::fromHTML(scripts), QString());
}

} // namespace
} // namespace vimo
