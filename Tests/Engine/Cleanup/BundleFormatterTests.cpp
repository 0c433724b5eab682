/*
 * Checks how clips turn into one text bundle: each becomes a fenced block or a bare link,
 * optionally under a label with its source and time, and blocks are joined by a blank line. Time
 * zones are passed in, so the expected labels do not depend on the machine's own zone.
 */
#include "CleanupTestSupport.h"
#include "Engine/Cleanup/BundleFormatter.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

const QTimeZone berlin("Europe/Berlin");

ClipItem clip(std::optional<QString> app, std::optional<QString> bundle, const QDateTime& lastCopied) {
    ClipItem item;
    item.sourceAppName = std::move(app);
    item.sourceBundleID = std::move(bundle);
    item.lastCopiedAt = Date::fromDateTime(lastCopied);
    return item;
}

// Must stay below the zone it uses, since globals in one file are initialised in order. In early
// March Berlin is one hour ahead of UTC, so 09:05 there is 08:05 in UTC.
const ClipItem noSource = clip(std::nullopt, std::nullopt, QDateTime(QDate(2026, 3, 2), QTime(9, 5), berlin));

// The label takes the app name if there is one, then the bundle identifier, then "Unknown".
TEST(BundleFormatter, LabelsBlocksWithSourceAndLocalTime) {
    EXPECT_EQ(BundleFormatter::label(noSource, berlin), QString::fromUtf8("<!-- Unknown \u00B7 09:05 -->"));
    // The same moment in another zone.
    EXPECT_EQ(BundleFormatter::label(noSource, QTimeZone::utc()), QString::fromUtf8("<!-- Unknown \u00B7 08:05 -->"));
    const ClipItem named =
        clip(QStringLiteral("Editor"), QStringLiteral("org.editor"), noSource.lastCopiedAt.toDateTime());
    EXPECT_EQ(BundleFormatter::label(named, berlin), QString::fromUtf8("<!-- Editor \u00B7 09:05 -->"));
    const ClipItem bundleOnly = clip(std::nullopt, QStringLiteral("org.editor"), noSource.lastCopiedAt.toDateTime());
    EXPECT_EQ(BundleFormatter::label(bundleOnly, berlin), QString::fromUtf8("<!-- org.editor \u00B7 09:05 -->"));
}

TEST(BundleFormatter, FencesLongerThanAnyBacktickRun) {
    EXPECT_EQ(BundleFormatter::block(noSource, QStringLiteral("plain prose"), false, berlin),
              QStringLiteral("```\nplain prose\n```"));
    // The longest run inside has five backticks, so the fence gets six; a fence of five could be
    // closed by the text itself. Three is the minimum.
    EXPECT_EQ(BundleFormatter::block(noSource, QStringLiteral("a `````five````` b"), false, berlin),
              QStringLiteral("``````\na `````five````` b\n``````"));
    // Line breaks around the text are dropped, but the indentation of its first line stays.
    EXPECT_EQ(BundleFormatter::block(noSource, QStringLiteral("\n\r\n  indented\n\n"), false, berlin),
              QStringLiteral("```\n  indented\n```"));
}

TEST(BundleFormatter, MarksOnlyRealJSONThatStartsTheText) {
    EXPECT_EQ(BundleFormatter::block(noSource, QStringLiteral("{\"a\": [1, 2]}"), false, berlin),
              QStringLiteral("```json\n{\"a\": [1, 2]}\n```"));
    // The two leading blanks survive the trimming, so the text does not start with JSON and its
    // fence gets no language.
    EXPECT_EQ(BundleFormatter::block(noSource, QStringLiteral("  {\"a\": 1}"), false, berlin),
              QStringLiteral("```\n  {\"a\": 1}\n```"));
    EXPECT_FALSE(BundleFormatter::isJSON(QStringLiteral("{not json")));
    EXPECT_TRUE(BundleFormatter::isJSON(QStringLiteral("[1,2]")));
    EXPECT_FALSE(BundleFormatter::isJSON(QString()));
}

TEST(BundleFormatter, LeavesLoneWebLinksUnfenced) {
    const std::pair<QString, bool> cases[] = {
        {"https://example.com/a?b=1", true},
        {"HTTP://example.com", true},
        {"ftp://files.example.com/x", true},
        {"see https://example.com", false},
        {"mailto:ann@example.com", false},
        {"file:///etc/hosts", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& [text, bare] : cases)
        EXPECT_EQ(BundleFormatter::isBareURL(text), bare) << text.toStdString();
    // The line break at the end is trimmed before the link is judged, so it neither forces a fence
    // nor reaches the output.
    EXPECT_EQ(BundleFormatter::block(noSource, QStringLiteral("https://example.com\n"), false, berlin),
              QStringLiteral("https://example.com"));
}

TEST(BundleFormatter, JoinsBlocksWithABlankLine) {
    const ClipItem named = clip(QStringLiteral("Editor"), std::nullopt, noSource.lastCopiedAt.toDateTime());
    const QList<ItemWithText> items{{named, QStringLiteral("one")}, {noSource, QStringLiteral("https://e.com")}};
    // The flag adds a label to each block, the unfenced link included, and leaves the blocks
    // themselves unchanged.
    EXPECT_EQ(BundleFormatter().format(items, true, berlin),
              QString::fromUtf8(
                  "<!-- Editor \u00B7 09:05 -->\n```\none\n```\n\n<!-- Unknown \u00B7 09:05 -->\nhttps://e.com"));
    EXPECT_EQ(BundleFormatter().format(items, false, berlin), QStringLiteral("```\none\n```\n\nhttps://e.com"));
}

} // namespace
} // namespace vimo
