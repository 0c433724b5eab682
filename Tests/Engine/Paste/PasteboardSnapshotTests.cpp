/*
 * Checks how clipboard content is saved and put back, when it may be replaced, and how content
 * with a secret turns into a redacted entry. Each test fills an in-memory pasteboard and hands it
 * to the code under test. A fake scanner and a fake redactor work on the word SECRET, so the
 * expected markers can be written out exactly.
 */
#include "Engine/Paste/PasteboardSnapshot.h"
#include "Fakes/MemoryPasteboard.h"
#include "Fakes/PasteFakes.h"
#include "Models/PasteboardType.h"

#include <gtest/gtest.h>

using namespace vimo;
using test::MarkerRedactor;
using test::MemoryPasteboard;
using test::TokenScanner;

TEST(PasteboardSnapshotTest, SavesFlavoursAndMarkersWithoutTheOwnMarker) {
    MemoryPasteboard pb;
    pb.setFromOutside({{PasteboardType::internalMarker(), QByteArray()},
                       {"public.utf8-plain-text", QByteArray("hello")},
                       {"org.nspasteboard.TransientType", QByteArray()},
                       {"org.nspasteboard.source", QByteArray("org.example.editor")},
                       {"public.html", std::nullopt}});
    const PasteboardSnapshot s = PasteboardSnapshot::capture(pb);
    // The last field is the position among the kept flavours, not on the pasteboard: the source
    // type was offered fourth but gets 1. public.html was announced without data and ends up in
    // neither list.
    EXPECT_EQ(s.representations, (QList<ClipRepresentation>{{"public.utf8-plain-text", "hello", 0},
                                                            {"org.nspasteboard.source", "org.example.editor", 1}}));
    EXPECT_EQ(s.markers, QList<QString>({"org.nspasteboard.TransientType"}));

    pb.setText("something else");
    ASSERT_TRUE(s.restore(pb));
    // Restoring adds the own marker although the snapshot left it out, so a restored pasteboard
    // can be told from one filled by another program. The order is flavours first, then the own
    // marker, then the saved markers.
    EXPECT_EQ(pb.types(), QList<QString>({"public.utf8-plain-text", "org.nspasteboard.source",
                                          PasteboardType::internalMarker(), "org.nspasteboard.TransientType"}));
    EXPECT_EQ(pb.text(), QByteArray("hello"));
}

TEST(PasteboardSnapshotTest, EmptySnapshotRestoresNothing) {
    MemoryPasteboard pb;
    const PasteboardSnapshot s = PasteboardSnapshot::capture(pb);
    pb.setText("written by a swap");
    // With nothing saved, restore reports false and leaves the pasteboard as it is; clearing it
    // would lose the text written in the meantime.
    EXPECT_FALSE(s.restore(pb));
    EXPECT_EQ(pb.text(), QByteArray("written by a swap"));
}

TEST(PasteboardSwapSafetyTest, OnlyTextAndItsCompanionsMayBeReplaced) {
    struct Case {
        QList<QString> types;
        bool safe;
    };
    // One unknown type is enough to refuse, even next to plain text, because its data would be
    // lost. Companions alone are refused too, as the source URL row shows. The prefix check
    // respects case, so ORG.nspasteboard.x counts as unknown.
    const QList<Case> cases{
        {{}, false},
        {{"public.png"}, false},
        {{"public.utf8-plain-text", "public.png"}, false},
        {{"public.utf8-plain-text", "public.html", "org.chromium.source-url", "dyn.ah62d4rv4gu8y"}, true},
        {{"public.rtf", "org.nspasteboard.TransientType"}, true},
        {{"public.utf8-plain-text", "com.example.private"}, false},
        {{"org.chromium.source-url"}, false},
        {{"public.utf8-plain-text", "ORG.nspasteboard.x"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasteboardSwapSafety::isSafeToReplace(c.types), c.safe) << c.types.join(",").toStdString();
}

TEST(UnpreparedClipboardGuardTest, BuildsRedactedEntriesOnlyForSecretsItCanRead) {
    TokenScanner scanner;
    MarkerRedactor redactor;
    const UnpreparedClipboardGuard guard(&scanner, &redactor);
    MemoryPasteboard pb;

    pb.setFromOutside({{"public.utf8-plain-text", QByteArray("pw SECRET")}, {PasteboardType::concealed(), {}}});
    auto concealed = guard.entry(pb, 7, true);
    ASSERT_TRUE(concealed);
    // The concealed type decides the marker, not the token in the text, and all of the text goes,
    // including the harmless "pw ". The size is given as 0 rather than the 9 bytes of the
    // original.
    EXPECT_EQ(concealed->redactedFlavours->first().data, QByteArray("[REDACTED:concealed]"));
    EXPECT_EQ(concealed->byteSize, 0);
    EXPECT_EQ(concealed->redactedCount, 1);

    // Six bytes of SECRET and 65,530 of filler make exactly 65,536, the largest text still
    // examined; one byte more, further down, gives no entry.
    QByteArray atLimit = "SECRET" + QByteArray(65536 - 6, 'x');
    pb.setFromOutside({{"public.utf8-plain-text", atLimit}});
    auto entry = guard.entry(pb, 8, true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->changeCount, 8);
    EXPECT_TRUE(entry->redactedFlavours->first().data.startsWith("[REDACTED:token]"));
    // The size is that of the original text, not of the shorter redacted one.
    EXPECT_EQ(entry->byteSize, 65536);

    pb.setFromOutside({{"public.utf8-plain-text", atLimit + "x"}});
    EXPECT_FALSE(guard.entry(pb, 9, true));
    pb.setText("nothing to see");
    EXPECT_FALSE(guard.entry(pb, 10, true));
    // The byte 0xFF never occurs in UTF-8, so this text cannot be decoded and gives no entry,
    // although the token in front of it is plain ASCII.
    pb.setFromOutside({{"public.utf8-plain-text", QByteArray("SECRET \xff")}});
    EXPECT_FALSE(guard.entry(pb, 11, true));
    EXPECT_FALSE(UnpreparedClipboardGuard(nullptr, nullptr).entry(pb, 11, true));
}

TEST(UnpreparedClipboardGuardTest, TextTheScannerCannotFinishGoesOutAsOneMarker) {
    TokenScanner scanner;
    // A scan that gives up counts as a find: the whole text is replaced by one marker, since
    // nobody knows what the unread rest holds.
    scanner.givesUp = true;
    MarkerRedactor redactor;
    MemoryPasteboard pb;
    pb.setText("SECRET in a text the scan did not get through");
    const auto entry = UnpreparedClipboardGuard(&scanner, &redactor).entry(pb, 4, true);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isSensitive);
    EXPECT_EQ(entry->redactedFlavours, (QList<ClipRepresentation>{{"public.utf8-plain-text", "[REDACTED:secret]", 0}}));
    EXPECT_EQ(entry->redactedCount, 1);
}

TEST(UnpreparedClipboardGuardTest, RichOnlyClipboardWithASecretBecomesOneMarker) {
    TokenScanner scanner;
    MarkerRedactor redactor;
    const UnpreparedClipboardGuard guard(&scanner, &redactor);
    MemoryPasteboard pb;
    const ClipRepresentation marker{"public.utf8-plain-text", "[REDACTED:secret]", 0};
    // HTML is judged by the text it shows: "SEC<b>RET</b>" reads as SECRET although the bytes
    // never hold the word in one piece, while "SEC RET" stays two words. The last row is 65,542
    // bytes long and is not examined.
    struct Case {
        const char* name;
        QString type;
        QByteArray data;
        bool redacted;
    } cases[] = {
        {"HTML with the secret split by markup", "public.html", "<p>key SEC<b>RET</b></p>", true},
        {"RTF with the secret", "public.rtf", "{\\rtf1\\b SECRET\\b0}", true},
        {"HTML without one", "public.html", "<p>SEC RET</p>", false},
        {"bytes that are not RTF", "public.rtf", "SECRET", false},
        {"HTML over the size limit", "public.html", "SECRET" + QByteArray(65'536, ' '), false},
    };
    for (const Case& c : cases) {
        pb.setFromOutside({{c.type, c.data}});
        const auto entry = guard.entry(pb, 5, true);
        ASSERT_EQ(bool(entry), c.redacted) << c.name;
        if (!entry)
            continue;
        // The entry holds one plain-text flavour whatever the source type was, so none of the
        // original markup is carried along.
        EXPECT_EQ(entry->redactedFlavours, QList<ClipRepresentation>{marker}) << c.name;
        EXPECT_EQ(entry->redactedCount, 1) << c.name;
        EXPECT_EQ(entry->byteSize, c.data.size()) << c.name;
    }
}
