/*
 * Runs the stripper over texts with links and checks which query items go. The stripper itself
 * only proposes removals for a text; TrackedText carries them out, so most cases compare the text
 * after both steps. The rest look at the edits and at the host lookup directly, as the host
 * decides whether an item such as "si" counts as tracking.
 */
#include "Engine/Cleanup/TrackedText.h"
#include "Engine/Cleanup/TrackingParameterStripper.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

// The edits hold positions in the text they were computed from, so the tracked text must start
// from that same string.
QString stripped(const QString& text) {
    TrackedText t(text);
    t.apply(TrackingParameterStripper().edits(text));
    return t.content();
}

TEST(TrackingParameterStripper, RemovesTrackingItemsAndKeepsTheRest) {
    // Names match in any letter case, and "utm_" matches as a prefix, so "utm_sourcex" goes but
    // "utmx" stays. The "?" goes with the last item, but a bare "?" that was there already stays.
    // Closing brackets and sentence punctuation after a link are not part of it. Items after "#"
    // are fragment text and stay, and so do links without an http or https scheme.
    const std::pair<QString, QString> cases[] = {
        {"https://example.com/page?utm_source=x&utm_medium=y#top", "https://example.com/page#top"},
        {"https://example.com/page?utm_source=x", "https://example.com/page"},
        {"https://example.com/p?id=5&utm_source=x&fbclid=abc", "https://example.com/p?id=5"},
        {"https://example.com/p?utm_source=x&id=5&gclid=1&q=2#f", "https://example.com/p?id=5&q=2#f"},
        {"https://x.com/?UTM_Source=a&FbClId=b&k=1", "https://x.com/?k=1"},
        {"HTTP://X.COM/?MC_EID=1&a", "HTTP://X.COM/?a"},
        {"https://youtu.be/abc?si=XYZ", "https://youtu.be/abc"},
        {"https://music.youtube.com/watch?v=1&si=2", "https://music.youtube.com/watch?v=1"},
        {"https://open.spotify.com/track/1?si=abc&context=x", "https://open.spotify.com/track/1?context=x"},
        {"https://example.com/?si=1", "https://example.com/?si=1"},
        {"https://notyoutube.com/?si=1", "https://notyoutube.com/?si=1"},
        {"https://user:pw@www.youtube.com:443/watch?v=1&si=2", "https://user:pw@www.youtube.com:443/watch?v=1"},
        {"(see https://example.com/a?utm_source=x)", "(see https://example.com/a)"},
        {"https://en.wikipedia.org/wiki/Foo_(bar)?utm_source=x", "https://en.wikipedia.org/wiki/Foo_(bar)"},
        {"Go to https://example.com/?utm_source=x. Now!", "Go to https://example.com/. Now!"},
        {"https://example.com/?gclid=1, https://example.com/?a=1&gclid=2!",
         "https://example.com/, https://example.com/?a=1!"},
        {"<a href=\"https://e.com/?utm_x=1\">", "<a href=\"https://e.com/\">"},
        {"https://e.com/?a=1&&utm_x=2", "https://e.com/?a=1&"},
        {"https://e.com/?", "https://e.com/?"},
        {"https://e.com/#x?utm_source=1", "https://e.com/#x?utm_source=1"},
        {"https://e.com/?utm_sourcex=1&utmx=2", "https://e.com/?utmx=2"},
        {"ftp://e.com/?utm_source=1 and www.e.com/?utm_source=1",
         "ftp://e.com/?utm_source=1 and www.e.com/?utm_source=1"},
    };
    // The input is printed on failure because all cases share this one check.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(stripped(input), expected) << input.toStdString();
}

TEST(TrackingParameterStripper, TextWithoutLinksHasNoEdits) {
    EXPECT_TRUE(TrackingParameterStripper().edits(QStringLiteral("no links, just utm_source=1")).isEmpty());
    EXPECT_TRUE(TrackingParameterStripper().edits(QString()).isEmpty());
}

TEST(TrackingParameterStripper, EditsOnlyRemoveAndAreInTextOrder) {
    const QString text = QStringLiteral("a https://e.com/?fbclid=1&x=2 b https://e.com/?y=1&gclid=2");
    const QList<TextEdit> edits = TrackingParameterStripper().edits(text);
    ASSERT_EQ(edits.size(), 2);
    // The first item takes the "&" after it, so the "?" can stay for "x=2": "fbclid=1&" is 9
    // units.
    EXPECT_EQ(edits[0], TextEdit::removal(text.indexOf(QStringLiteral("fbclid")), 9));
    // A later item takes the "&" before it instead: "&gclid=2" is 8 units.
    EXPECT_EQ(edits[1], TextEdit::removal(text.indexOf(QStringLiteral("&gclid")), 8));
}

TEST(TrackingParameterStripper, HostDropsUserInformationAndPort) {
    EXPECT_EQ(TrackingParameterStripper::host(u"https://u:p@Www.Example.COM:8080/x?y"),
              QStringLiteral("www.example.com"));
    // The host also ends at "#" when there is no path, and without a scheme, as below, there is no
    // host at all.
    EXPECT_EQ(TrackingParameterStripper::host(u"https://example.com#frag"), QStringLiteral("example.com"));
    EXPECT_EQ(TrackingParameterStripper::host(u"example.com/x"), QString());
}

} // namespace
} // namespace vimo
