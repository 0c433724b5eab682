/*
 * Tests for taking colours and fonts out of HTML while leaving the rest of the markup as it was
 * written. Most go through sanitize(), which handles tags, attributes and style elements; the last
 * two call the style sheet and style attribute filters directly. Two independent flags choose what
 * is removed. Expected strings are exact, so quoting, spacing and letter case that the filter has
 * no reason to touch are checked too.
 */
#include "Engine/Cleanup/HTMLColourStripper.h"
#include "Engine/Cleanup/StyleAttributeFilter.h"
#include "Engine/Cleanup/StyleSheetFilter.h"

#include "CleanupTestSupport.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

// One call to sanitize() and its result. The flags name what is to be removed, not what is to be
// kept.
struct HtmlCase {
    QString input;
    bool colours;
    bool fonts;
    QString expected;
};

void check(const HtmlCase& c) {
    // The flags are part of the failure message because the same input can appear under several
    // combinations of them.
    EXPECT_EQ(HTMLColourStripper().sanitize(c.input, c.colours, c.fonts), c.expected)
        << c.input.toStdString() << " colours=" << c.colours << " fonts=" << c.fonts;
}

TEST(HTMLColourStripper, WithBothFlagsOffEveryByteComesBack) {
    const QString html = QString::fromUtf8("<p style=\"color:red\" bgcolor=x>caf\u00e9 <font face=A>\U0001F600</font>");
    EXPECT_EQ(HTMLColourStripper().sanitize(html, false, false), html);
    // Nothing to remove gives back the same text, not a re-decoded copy.
    const QString plain = QString::fromUtf8("<b>bold</b> <i style=\"font-weight: 300 ;;\">x</i>");
    // The odd spacing and double semicolon in the style would not survive a rewrite, so this also
    // shows that a style value is rebuilt only when one of its declarations is dropped.
    EXPECT_EQ(HTMLColourStripper().sanitize(plain, true, true), plain);
}

TEST(HTMLColourStripper, RewritesStyleAttributes) {
    // When a declaration goes, the others are joined by "; " and closed with ";". If none is left,
    // the attribute goes together with the white space before it. An unquoted value gains double
    // quotes, or single ones if it contains a double quote. A semicolon inside quotes, url() or a
    // character reference does not end a declaration, and property names match in any case.
    const HtmlCase cases[] = {
        {"<span style=\"color: red; font-family: Arial; font-weight: bold\">x</span>", true, true,
         "<span style=\"font-weight: bold;\">x</span>"},
        {"<span style=\"color: red; font-family: Arial; font-weight: bold\">x</span>", true, false,
         "<span style=\"font-family: Arial; font-weight: bold;\">x</span>"},
        {"<p class=\"a\"  style=\"color:red;BACKGROUND-COLOR :#fff\">x</p>", true, false, "<p class=\"a\">x</p>"},
        {"<p STYLE = 'Color:red; margin:0'>", true, false, "<p STYLE = 'margin:0;'>"},
        {"<p style=color:red;font-weight:bold>", true, false, "<p style=\"font-weight:bold;\">"},
        {"<p style=font-family:\"A\";color:red>", true, false, "<p style='font-family:\"A\";'>"},
        {"<p style=\"font-family: &quot;Segoe UI&quot;, &#x41;rial; color: red\">", true, false,
         "<p style=\"font-family: &quot;Segoe UI&quot;, &#x41;rial;\">"},
        {"<p style='font-family: \"A;B\"; color: red'>", true, false, "<p style='font-family: \"A;B\";'>"},
        {"<p style=\"content: url(data;x); color: red\">", true, false, "<p style=\"content: url(data;x);\">"},
        {"<p style=\"margin: 0\" disabled/>", true, true, "<p style=\"margin: 0\" disabled/>"},
        {"<br style=\"color:red\"/><hr style=\"color:red\" />", true, false, "<br/><hr />"},
    };
    for (const HtmlCase& c : cases)
        check(c);
}

TEST(HTMLColourStripper, DropsColourAndFontAttributes) {
    const QString html = QStringLiteral("<body bgcolor=\"#fff\" text=black link=\"blue\" vlink=x alink=y>"
                                        "<font face=\"Arial\" size=\"3\" color=\"red\">x</font>");
    // The five body attributes and the font element's color count as colours, face and size as
    // fonts. The elements themselves stay even when they lose their last attribute.
    check({html, true, false, "<body><font face=\"Arial\" size=\"3\">x</font>"});
    check({html, false, true,
           "<body bgcolor=\"#fff\" text=black link=\"blue\" vlink=x alink=y><font color=\"red\">x</font>"});
    check({html, true, true, "<body><font>x</font>"});
}

TEST(HTMLColourStripper, MonospacedElementsKeepTheirFonts) {
    // Inside pre and code, in either case, font settings stay, also on nested elements, but
    // colours still go. Once the element is closed, fonts are removed again, as the spans and the
    // i element after it show.
    const QString html = QStringLiteral(
        "<pre style=\"font-family: Menlo; color: red\"><span style=\"font-family: Courier; color: blue\" face=x>a"
        "</span></pre><span style=\"font-family: Arial\" face=y>b</span><CODE><b face=z>c</b></CODE><i face=w>d</i>");
    check({html, true, true,
           "<pre style=\"font-family: Menlo;\"><span style=\"font-family: Courier;\" face=x>a</span></pre>"
           "<span>b</span><CODE><b face=z>c</b></CODE><i>d</i>"});
    // A stray closing tag does not push the depth below zero.
    check({"</code><span face=a>x</span>", false, true, "</code><span>x</span>"});
}

TEST(HTMLColourStripper, FiltersStyleElements) {
    // An @font-face block is kept whole, even its color, while an @media block is entered and its
    // inner rules are filtered. Selectors with pre or .hljs-code keep their font declarations; p
    // does not. Braces in comments and quoted strings neither open nor close a block. A rule that
    // loses everything keeps its braces, and a style element without an end is filtered up to the
    // end of the text.
    const HtmlCase cases[] = {
        {"<style>@font-face { font-family: X; color: red; } @media screen { p { color: red; margin: 0 } }</style>",
         true, true, "<style>@font-face { font-family: X; color: red; } @media screen { p { margin: 0; } }</style>"},
        {"<style>pre { font-family: Menlo; color: red } .hljs-code span { font-size: 12px } p { font-size: 12px }"
         "</style>",
         true, true, "<style>pre { font-family: Menlo; } .hljs-code span { font-size: 12px } p {  }</style>"},
        {"<style>/* p { color: red } */ a[title=\"}{\"] { color: red; x: \"}\" }</style>", true, false,
         "<style>/* p { color: red } */ a[title=\"}{\"] { x: \"}\"; }</style>"},
        {"<style>p { color: red }</style><p>x</p>", false, true, "<style>p { color: red }</style><p>x</p>"},
        {"<STYLE>p{color:red}</Style>", true, false, "<STYLE>p{}</Style>"},
        {"<style>p { color: red", true, false, "<style>p { "},
        {"<style>}p{color:red}", true, false, "<style>}p{}"},
    };
    for (const HtmlCase& c : cases)
        check(c);
}

TEST(HTMLColourStripper, ScriptsCommentsAndUnfinishedTagsStayAsTheyAre) {
    // Text that looks like a tag inside a script or a comment is not markup and stays. A tag is
    // rewritten only once its ">" has been found, so one cut off at the end of the input is copied
    // with its colour.
    const HtmlCase cases[] = {
        {"<script>var s = '<p style=\"color:red\">';</script><p style=\"color:red\">", true, true,
         "<script>var s = '<p style=\"color:red\">';</script><p>"},
        {"<!-- <p style=\"color:red\"> --><p style=\"color:red\">", true, false, "<!-- <p style=\"color:red\"> --><p>"},
        {"<!DOCTYPE html><?xml x?><p>a < b</p><", true, true, "<!DOCTYPE html><?xml x?><p>a < b</p><"},
        {"<p style=\"color:red\">x</p><span style=\"color:red\"", true, false, "<p>x</p><span style=\"color:red\""},
        {"<p style=\"color:red", true, false, "<p style=\"color:red"},
        {"<p style=", true, false, "<p style="},
        {"<p color=red", true, false, "<p color=red"},
    };
    for (const HtmlCase& c : cases)
        check(c);
}

TEST(HTMLColourStripper, DeeplyNestedStyleBlocksCostOnePassAndDoNotCrash) {
    // Within the depth limit the innermost rule is filtered; far beyond it the blocks are copied unchanged.
    const auto nested = [](int depth) {
        // nested(2) gives "a{a{color:red}}".
        return QByteArray("a{").repeated(depth) + "color:red" + QByteArray("}").repeated(depth);
    };
    EXPECT_EQ(StyleSheetFilter::filter(nested(10), true, false),
              QByteArray("a{").repeated(10) + QByteArray("}").repeated(10));
    // Too deep to filter, so even the innermost "color:red" comes back. Recursing once per level
    // could exhaust the stack here.
    const QByteArray hostile = nested(200000);
    EXPECT_EQ(StyleSheetFilter::filter(hostile, true, false), hostile);
    // No brace here is ever closed. Looking for the partner of each one separately would read
    // about 300000 * 300000 / 2, or 45 billion, bytes.
    const QByteArray unclosed = QByteArray("{").repeated(300000);
    EXPECT_EQ(StyleSheetFilter::filter(unclosed, true, true), unclosed);
}

TEST(StyleAttributeFilter, KeepsTheInputWhenNothingIsDropped) {
    const QSet<QByteArray> colours = HTMLColourStripper::colourProperties();
    EXPECT_EQ(StyleAttributeFilter::filter(" margin : 0 ;; padding:1", colours),
              QByteArray(" margin : 0 ;; padding:1"));
    // Dropping color rebuilds the value: outer spaces and empty declarations disappear, the spaces
    // around the inner colon stay, and "x" is kept although it has no colon.
    EXPECT_EQ(StyleAttributeFilter::filter(" margin : 0 ;; color:red; x", colours), QByteArray("margin : 0; x;"));
    EXPECT_EQ(StyleAttributeFilter::filter("color:red", colours), QByteArray());
    // The semicolon of "&amp;" belongs to the reference, so "c&amp;d" stays one declaration.
    EXPECT_EQ(StyleAttributeFilter::filter("a:b;c&amp;d;color:red", colours), QByteArray("a:b; c&amp;d;"));
}

} // namespace
} // namespace vimo
