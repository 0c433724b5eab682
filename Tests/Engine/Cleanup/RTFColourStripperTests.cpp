#include "CleanupTestSupport.h"
#include "Engine/Cleanup/RTFColourStripper.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern\\fprq1 Menlo-Regular;}"
                          "{\\f2\\fnil\\fcharset0 Consolas;}{\\f3\\froman Times New Roman;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue255;}\n";

QByteArray strip(const QByteArray& rtf, bool colours, bool fonts) {
    const std::optional<QByteArray> out = RTFColourStripper().sanitize(rtf, colours, fonts);
    EXPECT_TRUE(out.has_value());
    return out.value_or(QByteArray());
}

TEST(RTFColourStripper, RemovesEveryColourAndKeepsTextAndUnderline) {
    const QByteArray doc = header + "\\pard\\f0\\fs24\\cf1\\cb2\\highlight2\\ul\\ulc3 Red on yellow\\ulnone\\cf0 "
                                    "plain\\par {\\b\\cf3 blue}\\chcbpat2\\chshdng5000 x}";
    EXPECT_EQ(strip(doc, true, false), header + "\\pard\\f0\\fs24\\ul Red on yellow\\ulnone plain\\par {\\b blue}x}");
}

TEST(RTFColourStripper, DroppingAWordNeverGluesItsNeighbours) {
    // "\b\cf1 x" must not become "\bx"; "\i\cf1-5" must not become "\i-5".
    EXPECT_EQ(strip("{\\rtf1 \\b\\cf1 x\\i\\cf1-5\\cf2\\par}", true, false), QByteArray("{\\rtf1 \\b x\\i -5\\par}"));
    // A numbered word ends at its first letter: "\b\cf1old" is bold "old" and must not become "\bold".
    EXPECT_EQ(strip("{\\rtf1\\b\\cf1old}", true, false), QByteArray("{\\rtf1\\b old}"));
    EXPECT_EQ(strip("{\\rtf1\\b\\cf123456789017}", true, false), QByteArray("{\\rtf1\\b 7}")); // 11 digits at most
    // "\bin" without data ends in its word as well.
    EXPECT_EQ(strip("{\\rtf1\\bin\\cf1 r}", true, false), QByteArray("{\\rtf1\\bin r}"));
    // A "-" of text after a word must not take the digits that follow a dropped word as its number.
    EXPECT_EQ(strip("{\\rtf1\\b-\\cf123456789015}", true, false), QByteArray("{\\rtf1\\b -5}"));
}

TEST(RTFColourStripper, FontsBecomeTheDesktopFamiliesAtTheStandardSize) {
    const QByteArray doc = header + "\\f3\\fs36 Title\\par\\f0\\fs20\\b\\i Bold italic\\plain\\f2 code\\par}";
    const QByteArray expected =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss sans-serif;}{\\f1\\fmodern\\fprq1 monospace;}"
        "{\\f2\\fnil\\fcharset0 monospace;}{\\f3\\froman sans-serif;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue255;}\n"
        "\\f3\\fs22 Title\\par\\f0\\fs22\\b\\i Bold italic\\plain\\fs22\\f2 code\\par}";
    EXPECT_EQ(strip(doc, false, true), expected);
}

TEST(RTFColourStripper, InlineFontTablesAndNamesWithEscapes) {
    // The inline form some writers use, a name with an escaped character and an alternative-name group.
    const QByteArray doc = "{\\rtf1{\\fonttbl\\f0\\fnil Helvetica;\\f1\\fnil Courier\\'e9 New;"
                           "{\\f2{\\*\\panose 02}Arial{\\*\\falt Helv};}}\\f1 x}";
    EXPECT_EQ(strip(doc, false, true), QByteArray("{\\rtf1{\\fonttbl\\f0\\fnil sans-serif;\\f1\\fnil monospace;"
                                                  "{\\f2{\\*\\panose 02}sans-serif{\\*\\falt Helv};}}\\f1 x}"));
}

TEST(RTFColourStripper, DesktopFamilyNamesAreSafeInAFontTable) {
    EXPECT_EQ(RTFColourStripper::fontTableName(QString::fromUtf8("Noto Sans;{x}\\ Caf\u00e9")),
              QByteArray("Noto Sansx Caf\\u233?"));
    // Without a GUI application the generic families stand in.
    const RTFColourStripper fallback = RTFColourStripper::desktop();
    EXPECT_EQ(fallback.systemFamily, QByteArray("sans-serif"));
    EXPECT_EQ(fallback.monospacedFamily, QByteArray("monospace"));
}

TEST(RTFColourStripper, UnchangedInputComesBackIdentical) {
    const QByteArray doc = header + "\\f0 nothing to do {\\*\\generator x;}\\'e9\\u233?\\par}";
    EXPECT_EQ(strip(doc, true, false), doc);
    EXPECT_EQ(strip(doc, false, false), doc);
}

TEST(RTFColourStripper, BinaryDataIsCopiedWithoutBeingRead) {
    const QByteArray blob("\\cf1}{\\", 7);
    const QByteArray doc = "{\\rtf1 {\\pict\\bin7 " + blob + "}\\cf1 x}";
    EXPECT_EQ(strip(doc, true, false), "{\\rtf1 {\\pict\\bin7 " + blob + "}x}");
}

TEST(RTFColourStripper, DataThatIsNotRtfIsAbsent) {
    EXPECT_FALSE(RTFColourStripper().sanitize("hello", true, true).has_value());
    EXPECT_FALSE(RTFColourStripper().sanitize("<html>{\\rtf1}</html>", true, false).has_value());
    EXPECT_FALSE(RTFColourStripper().sanitize(QByteArray(), false, false).has_value());
    EXPECT_TRUE(RTFColourStripper().sanitize("\r\n{\\rtf1 x}", true, false).has_value());
}

TEST(RTFColourStripper, DeeplyNestedGroupsAreCopiedPastTheLimit) {
    const QByteArray deep =
        "{\\rtf1 " + QByteArray("{\\cf1 ").repeated(300000) + "x" + QByteArray("}").repeated(300000) + "}";
    const QByteArray out = strip(deep, true, true);
    // The groups within the limit lose their colour word; everything deeper is kept as it was.
    const int kept = RTFColourStripper::maxDepth - 1;
    EXPECT_EQ(out, "{\\rtf1 " + QByteArray("{").repeated(kept) + QByteArray("{\\cf1 ").repeated(300000 - kept) + "x" +
                       QByteArray("}").repeated(300000) + "}");
    const QByteArray unclosed = "{\\rtf1 " + QByteArray("{").repeated(500000);
    EXPECT_EQ(strip(unclosed, true, true), unclosed);
}

} // namespace
} // namespace vimo
