/*
 * Checks what the preview builder shows for one clip, against a fake store, a scripted cleaner and
 * a fixed clock. A typical test puts representations into the store under the item's id, calls
 * single() and compares content and meta lines; the arguments after the item say whether a secret
 * is revealed and how far a paste stack has got. An id without an entry makes the store throw,
 * which several cases use to reach the fallback to the title. Positions and lengths are checked in
 * characters, while QString and the cleaner work in UTF-16 units.
 */
#include "PreviewFixture.h"

#include "Core/Unicode.h"
#include "Models/PasteboardType.h"

using namespace vimo;
using namespace vimo::test;

namespace {
const QString plain = PasteboardType::plainText();
// One character but two UTF-16 units, the letter e and a combining accent, so a range that starts
// at unit 1 begins inside it.
const QString eAcute = QString::fromUtf8("e\xCC\x81");
// One character but five UTF-16 units: two surrogate pairs and the zero-width joiner between them.
const QString technologist = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
} // namespace

// The scripted cleaner echoes its input here, so texts come out as Text content and not as a
// cleaned preview.
TEST_F(PreviewTest, EachKindHasItsContentAndMetaLines) {
    // The title has 5 characters and the stored text 11, so the expected "11 characters" shows
    // that the count comes from the store.
    ClipItem text = item(1, ClipKind::text, "hello");
    text.copyCount = 3;
    store.reps[1] = {rep(plain, "hello world")};

    ClipItem code = item(2, ClipKind::rich, "x = 1;");
    store.reps[2] = {rep(PasteboardType::rtf(), "{\\rtf1}"), rep(plain, "x = 1;")};

    ClipItem link = item(3, ClipKind::link, "example.com");
    store.reps[3] = {rep(PasteboardType::url(), "https://example.com/a")};
    ClipItem unreadableLink = item(4, ClipKind::link, "example.org"); // the store throws

    ClipItem shot = item(5, ClipKind::image, "Image");
    shot.imageWidth = 1920;
    shot.imageHeight = 1080;
    // 2,516,582 / 1,048,576 is about 2.4, so the expected "2.4 MB" rests on units of 1024, as does
    // "2 KB" for the 2048 bytes of the file below.
    shot.totalBytes = 2'516'582;
    // The meta line quotes the first line that is not blank, trimmed; "figures" is left out.
    shot.ocrText = QStringLiteral("\n  Quarterly report  \nfigures");
    ClipItem bare = item(6, ClipKind::image, "Image");
    bare.totalBytes = 500;

    ClipItem file = item(7, ClipKind::file, "a b.txt and 1 more");
    file.totalBytes = 2048;
    // Two URLs, one per line. The expected path is the first one with %20 decoded to a space,
    // while the name stays the item's title.
    store.reps[7] = {rep(PasteboardType::fileURL(), "file:///home/me/a%20b.txt\nfile:///home/me/c.txt\n")};
    ClipItem lostFile = item(8, ClipKind::file, "gone.txt");
    store.reps[8] = {rep(plain, "gone.txt")};
    ClipItem badFile = item(9, ClipKind::file, "bad");
    store.reps[9] = {rep(PasteboardType::fileURL(), "\xff\xfe")};

    // 255, 128 and 0 are FF, 80 and 00 in hex, hence "#FF8000". The outer spaces must not stop the
    // parsing, yet the meta line keeps them.
    const ClipItem colour = item(10, ClipKind::color, " rgb(255, 128, 0) ");
    const ClipItem oddColour = item(11, ClipKind::color, "teal-ish");

    const QString now = QStringLiteral("Just now");
    const QList<std::tuple<const char*, ClipItem, PanelPreview>> cases{
        {"text", text, {PanelPreview::Text{"hello world", false}, {now, "Copied 3 times · 11 characters"}}},
        {"code-like rich text", code, {PanelPreview::Text{"x = 1;", true}, {now, "Copied once · 6 characters"}}},
        {"link from its URL flavour",
         link,
         {PanelPreview::Link{"https://example.com/a"}, {now, "Copied once · 21 characters"}}},
        {"link the store cannot read",
         unreadableLink,
         {PanelPreview::Link{"example.org"}, {now, "Copied once · 11 characters"}}},
        {"image",
         shot,
         {PanelPreview::Image{5, 1920, 1080}, {now, "1920 × 1080 · 2.4 MB", "Text found: “Quarterly report”"}}},
        {"image without size or text", bare, {PanelPreview::Image{6, 0, 0}, {now, "500 bytes"}}},
        {"file", file, {PanelPreview::File{"a b.txt and 1 more", "/home/me/a b.txt"}, {now, "2 KB"}}},
        {"file without a file URL", lostFile, {PanelPreview::File{"gone.txt", ""}, {now, "0 bytes"}}},
        {"file URL that is not UTF-8", badFile, {PanelPreview::File{"bad", ""}, {now, "0 bytes"}}},
        {"colour", colour, {PanelPreview::Color{"#FF8000"}, {now, " rgb(255, 128, 0) "}}},
        {"colour that does not parse", oddColour, {PanelPreview::Color{"teal-ish"}, {now, "teal-ish"}}},
    };
    for (const auto& [name, i, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(builder.single(i, false, std::nullopt), want);
    }
}

TEST_F(PreviewTest, SourceLine) {
    ClipItem i = item(1, ClipKind::text, "x");
    EXPECT_EQ(builder.sourceLine(i), QStringLiteral("Just now"));
    i.sourceAppName = QStringLiteral("Terminal");
    i.lastCopiedAt = dates.date.adding(-300);
    EXPECT_EQ(builder.sourceLine(i), QStringLiteral("Terminal · 5 min ago"));
    // The remote origin takes the place of the app name, although sourceAppName is still set.
    i.fromRemoteDevice = true;
    EXPECT_EQ(builder.sourceLine(i), QStringLiteral("From another device · 5 min ago"));
    // The time comes from the date provider, not the system clock.
    dates.date = dates.date.adding(3600);
    // Now is 16:06:40 UTC and the copy was made at 15:01:40, 65 minutes earlier, so a clock time
    // replaces the number of minutes.
    EXPECT_EQ(builder.sourceLine(i), QStringLiteral("From another device · Today, 15:01"));
}

// Sensitivity wins over the kind: an image or a link gets the secret content too. Its meta holds
// the source line and, if the item expires, the time left, but no copy or character count.
TEST_F(PreviewTest, SensitiveItemsAlwaysGetTheSecretPreview) {
    // Of the two kinds the first one counts: it supplies both the name shown and the text in the
    // [REDACTED:...] note.
    ClipItem key = sensitive(item(1, ClipKind::text, "sk-••••"), {"openai-api-key", "generic-api-key"});
    key.expiresAt = dates.date.adding(600);
    store.reps[1] = {rep(plain, "sk-live-secret")};
    const ClipItem image = sensitive(item(2, ClipKind::image, "Image ••••"), {"jwt"});
    const ClipItem link = sensitive(item(3, ClipKind::link, "https://••••"), {"slack-webhook-url"});
    const ClipItem manual = sensitive(item(4, ClipKind::text, "••••"), {"manual"});
    // An empty kind list is treated like "manual". Id 5 has no entry in the store, so revealing it
    // makes the read throw, and the preview must stay masked.
    const ClipItem kindless = sensitive(item(5, ClipKind::text, "••••"), {});
    const ClipItem missingFlavour = sensitive(item(6, ClipKind::text, "••••"), {"password"});
    // With only HTML stored there is no plain text to reveal, so the revealed value stays empty
    // and the markup is not shown instead.
    store.reps[6] = {rep(PasteboardType::html(), "<b>x</b>")};

    const QString now = QStringLiteral("Just now");
    // Takes the shown name and the kind's identifier separately, since they differ: "JSON web
    // token" goes with "jwt", and only the identifier enters the note.
    const auto secret = [](QString kindName, QString masked, std::optional<QString> revealed, QString kind) {
        return PanelSecretPreview{kindName, masked, revealed,
                                  QStringLiteral("Pastes as [REDACTED:") + kind +
                                      QStringLiteral("] in protected apps.")};
    };
    const QList<std::tuple<const char*, ClipItem, bool, PanelPreview>> cases{
        {"masked, with expiry",
         key,
         false,
         {secret("OpenAI API key", "sk-••••", std::nullopt, "openai-api-key"), {now, "Forgotten in 10 minutes"}}},
        {"revealed",
         key,
         true,
         {secret("OpenAI API key", "sk-••••", "sk-live-secret", "openai-api-key"), {now, "Forgotten in 10 minutes"}}},
        {"an image", image, false, {secret("JSON web token", "Image ••••", std::nullopt, "jwt"), {now}}},
        {"a link", link, false, {secret("Slack secret", "https://••••", std::nullopt, "slack-webhook-url"), {now}}},
        {"marked by the user", manual, false, {secret("Sensitive item", "••••", std::nullopt, "manual"), {now}}},
        {"without any kind", kindless, false, {secret("Sensitive item", "••••", std::nullopt, "manual"), {now}}},
        {"revealed, the store cannot read it",
         kindless,
         true,
         {secret("Sensitive item", "••••", std::nullopt, "manual"), {now}}},
        {"revealed, no plain-text flavour",
         missingFlavour,
         true,
         {secret("Password", "••••", std::nullopt, "password"), {now}}},
    };
    for (const auto& [name, i, revealed, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(builder.single(i, revealed, std::nullopt), want);
    }
}

// The logs of the fakes only grow, so the masked preview has to be built and checked before the
// revealed one.
TEST_F(PreviewTest, ASecretIsReadFromTheStoreOnlyOnceRevealed) {
    const ClipItem key = sensitive(item(1, ClipKind::text, "••••"), {"jwt"});
    store.reps[1] = {rep(plain, "eyJhbGciOi")};
    builder.single(key, false, std::nullopt);
    EXPECT_TRUE(store.reads.isEmpty());
    EXPECT_TRUE(cleaner.texts.isEmpty()); // and never goes through the cleaner
    builder.single(key, true, std::nullopt);
    EXPECT_EQ(store.reads, QList<qint64>({1}));
}

// Stack progress replaces the whole meta: the source line, the expiry of the key and the
// recognised text of the image all give way to one line.
TEST_F(PreviewTest, DuringAPasteStackTheMetaIsOnlyTheNextToPasteLine) {
    ClipItem key = sensitive(item(1, ClipKind::text, "••••"), {"jwt"});
    key.expiresAt = dates.date.adding(60);
    ClipItem shot = item(2, ClipKind::image, "Image");
    shot.ocrText = QStringLiteral("words");
    for (const ClipItem& i : {key, shot, item(3, ClipKind::text, "plain")}) {
        SCOPED_TRACE(i.id);
        const PanelPreview stacked = builder.single(i, false, PasteStackProgress{2, 5});
        EXPECT_EQ(stacked.meta, QList<QString>({"Next to paste · 2 of 5"}));
        // Builds the same item again without progress, to show that the stack leaves the content
        // alone.
        EXPECT_EQ(stacked.content, builder.single(i, false, std::nullopt).content);
    }
}

// The order is plain text, then URL, then the item's title, wherever the flavours stand in the
// list. Plain text that cannot be decoded still ends the search, so the URL is not tried.
TEST_F(PreviewTest, PlainTextFlavourChoice) {
    const QList<std::tuple<const char*, QList<ClipRepresentation>, QString>> cases{
        {"plain text before a URL listed first",
         {rep(PasteboardType::url(), "https://u"), rep(plain, "the text")},
         "the text"},
        {"URL when there is no plain text",
         {rep(PasteboardType::html(), "<p>"), rep(PasteboardType::url(), "https://u")},
         "https://u"},
        {"first plain text wins", {rep(plain, "one"), rep(plain, "two")}, "one"},
        {"plain text that is not UTF-8 gives the title, not the URL",
         {rep(plain, "\xc3\x28"), rep(PasteboardType::url(), "https://u")},
         "title"},
        {"no text flavour gives the title", {rep(PasteboardType::png(), "PNG")}, "title"},
    };
    for (const auto& [name, reps, shown] : cases) {
        SCOPED_TRACE(name);
        store.reps[1] = reps;
        const PanelPreview p = builder.single(item(1, ClipKind::text, "title"), false, std::nullopt);
        // Stops the test on another kind of content, because std::get would throw in the next
        // line.
        ASSERT_TRUE(std::holds_alternative<PanelPreview::Text>(p.content));
        EXPECT_EQ(std::get<PanelPreview::Text>(p.content).text, shown);
    }
}

// Copy counts of 0 and 1 both read "once", while for characters only 1 takes the singular. The
// last row has 7 UTF-16 units but 2 characters.
TEST_F(PreviewTest, CountsLine) {
    const QList<std::tuple<qint64, QString, QString>> cases{
        {1, "a", "Copied once · 1 character"},
        {0, "", "Copied once · 0 characters"},
        {2, "ab", "Copied 2 times · 2 characters"},
        {3, QString(120, QLatin1Char('x')), "Copied 3 times · 120 characters"},
        {1, eAcute + technologist, "Copied once · 2 characters"}, // characters, not UTF-16 units
    };
    for (const auto& [copies, text, line] : cases) {
        ClipItem i = item(1, ClipKind::text, "t");
        i.copyCount = copies;
        store.reps[1] = {rep(plain, text.toUtf8())};
        // Index 1 is the line after the source line. value() gives an empty string if it is
        // missing, so a short meta fails the comparison and does not index out of range.
        EXPECT_EQ(builder.single(i, false, std::nullopt).meta.value(1), line);
    }
}

// Three limits work together: all 25,000 characters are counted, the first 20,000 go to the
// cleaner and the first 4,000 are shown if nothing changed. A cut at 20,000 units would leave only
// 10,000 of these emoji.
TEST_F(PreviewTest, LongTextsAreCleanedAndShownInPartsButCountedWhole) {
    // 25,000 characters of two UTF-16 units each, so that units and characters disagree.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x91\x8D");
    const QString text = emoji.repeated(25'000);
    store.reps[1] = {rep(plain, text.toUtf8())};
    const ClipItem i = item(1, ClipKind::text, "thumbs");

    const PanelPreview unchanged = builder.single(i, false, std::nullopt);
    ASSERT_EQ(cleaner.texts.size(), 1);
    EXPECT_EQ(cleaner.texts.first(), emoji.repeated(20'000));
    EXPECT_EQ(unchanged.content, PanelPreview::Content(PanelPreview::Text{emoji.repeated(4'000), false}));
    EXPECT_EQ(unchanged.meta.value(1), QStringLiteral("Copied once · 25000 characters"));

    // left(4) counts units and so keeps two emoji. The rule id is a UUID and not a "builtin."
    // name, which the caption reports as custom rules.
    cleaner.answer = [](const QString& t) {
        return CleanupResult{t.left(4), {}, 0, {"B5E2C1A0-0000-4000-8000-000000000001"}};
    };
    const PanelPreview changed = builder.single(i, false, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<PanelCleanedPreview>(changed.content));
    const auto& c = std::get<PanelCleanedPreview>(changed.content);
    // The cleaned preview keeps everything the cleaner was given, not just the 4,000 characters
    // shown for an unchanged text.
    EXPECT_EQ(c.original, emoji.repeated(20'000));
    EXPECT_EQ(c.cleaned, emoji.repeated(2));
    EXPECT_EQ(c.caption, QStringLiteral("Cleaned · custom rules applied"));
    // The caption takes the place of the counts line; the source line stays first.
    EXPECT_EQ(changed.meta, QList<QString>({"Just now", "Cleaned · custom rules applied"}));
}

// The settings change after the fixture has constructed the builder, so the test also requires
// that they are read when single() is called.
TEST_F(PreviewTest, CleanerGetsTheSettingsOptionsAndTheSource) {
    CleanupRule on, off;
    on.id = QUuid::createUuid();
    on.pattern = QStringLiteral("a");
    off = on;
    off.id = QUuid::createUuid();
    off.isEnabled = false;
    settings.value.removeChatTimestamps = false;
    settings.value.stripTrackingParameters = true;
    settings.value.customCleanupRules = {off, on};
    ClipItem i = item(1, ClipKind::text, "t");
    i.sourceBundleID = QStringLiteral("org.gnome.Terminal");
    builder.single(i, false, std::nullopt);
    ASSERT_EQ(cleaner.options.size(), 1);
    EXPECT_EQ(cleaner.options.first(), CleanupOptions::fromSettings(settings.value));
    // The line above compares with the same conversion and would not notice if that let a disabled
    // rule through; this one does.
    EXPECT_EQ(cleaner.options.first().customRules, QList<CleanupRule>({on}));
    EXPECT_EQ(cleaner.sources.first(), i.sourceBundleID);
    EXPECT_EQ(cleaner.texts.first(), QStringLiteral("t")); // the store threw: the title is cleaned
}

TEST_F(PreviewTest, RemovedRangesAreCountedInCharactersOfTheOriginal) {
    // The cleaner reports UTF-16 units; before the removed span stand a combining mark and an emoji sequence.
    const QString text = eAcute + technologist + QStringLiteral(" keep DROP keep");
    store.reps[1] = {rep(plain, text.toUtf8())};
    const qsizetype drop = text.indexOf(QStringLiteral("DROP ")); // unit 13, character 8
    // The range {1, 2} is only reported and the mark stays in the text, so the expected result
    // depends on converting the reported ranges, not on comparing texts. QString(t) makes a copy
    // because remove() works in place.
    cleaner.answer = [drop](const QString& t) {
        return CleanupResult{QString(t).remove(drop, 5), {{1, 2}, {drop, drop + 5}}, 0, {"builtin.tracking"}};
    };
    const PanelPreview p = builder.single(item(1, ClipKind::text, "t"), false, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<PanelCleanedPreview>(p.content));
    // [1, 2) is the combining mark alone: the whole first character. "DROP " is characters 8 to 13.
    EXPECT_EQ(std::get<PanelCleanedPreview>(p.content).removed, QList<CharacterRange>({{0, 1}, {8, 13}}));
}

TEST_F(PreviewTest, TrackingRemovalAfterMarksAndEmojiWithTheRealCleaner) {
    TextCleaner realCleaner;
    // The fixture's builder is tied to the scripted cleaner, so this test needs its own, which
    // shares the fixture's store and settings.
    PanelPreviewBuilder real(store, settings, realCleaner, preparer, frontmost, dates, QTimeZone::utc());
    settings.value.stripTrackingParameters = true;
    const QString text = eAcute + technologist + QStringLiteral(" https://example.com/p?utm_source=news&id=7");
    store.reps[1] = {rep(plain, text.toUtf8())};
    const PanelPreview p = real.single(item(1, ClipKind::text, "t"), false, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<PanelCleanedPreview>(p.content));
    const auto& c = std::get<PanelCleanedPreview>(p.content);
    EXPECT_EQ(c.cleaned, eAcute + technologist + QStringLiteral(" https://example.com/p?id=7"));
    EXPECT_EQ(c.caption, QStringLiteral("Cleaned · tracking codes removed"));
    ASSERT_EQ(c.removed.size(), 1);
    // Taking the removed characters out of the original, character by character, gives the cleaned text.
    const QList<qsizetype> starts = unicode::graphemeBoundaries(c.original);
    const CharacterRange r = c.removed.first();
    EXPECT_EQ(c.original.left(starts[r.lower]) + c.original.mid(starts[r.upper]), c.cleaned);
    EXPECT_EQ(c.original.mid(starts[r.lower], starts[r.upper] - starts[r.lower]), QStringLiteral("utm_source=news&"));
    EXPECT_EQ(r.lower, 2 + 23); // é, the technologist, then " https://example.com/p?"
}

// The parts have a fixed order, timestamps first, even where the ids list senders first. The
// timestamp part depends on the count: its id with a count of 0 adds nothing. An unknown
// "builtin." id is not taken for a custom rule.
TEST(PanelPreviewBuilderCaption, CleanedCaptions) {
    // Listed twice below, in upper and lower case, and still mentioned once in the caption.
    const QString custom = QStringLiteral("0F5B1C7E-4C2A-4E5B-9B8C-2D7A1E3F4A5B");
    const QList<std::tuple<qint64, QList<QString>, QString>> cases{
        {0, {}, "Cleaned · text changed"},
        {0, {"builtin.chat-timestamps"}, "Cleaned · text changed"},
        {1, {"builtin.chat-timestamps"}, "Cleaned · 1 timestamp removed"},
        {2,
         {"builtin.chat-senders", "builtin.chat-timestamps"},
         "Cleaned · 2 timestamps removed, sender names removed"},
        {0, {"builtin.tracking"}, "Cleaned · tracking codes removed"},
        {0, {custom, custom.toLower()}, "Cleaned · custom rules applied"},
        {3,
         {"builtin.chat-senders", "builtin.chat-timestamps", "builtin.tracking", custom},
         "Cleaned · 3 timestamps removed, sender names removed, tracking codes removed, custom rules applied"},
        {0, {"builtin.unknown"}, "Cleaned · text changed"},
    };
    for (const auto& [stamps, ids, caption] : cases)
        EXPECT_EQ(PanelPreviewBuilder::cleanedCaption(CleanupResult{{}, {}, stamps, ids}), caption);
}
