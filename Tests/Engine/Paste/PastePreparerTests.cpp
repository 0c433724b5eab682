/*
 * Checks how a stored clip becomes the representations that get pasted: the choice of flavours,
 * custom cleanup, colour stripping, redaction and the merging of several clips. PreparerFixture
 * wires PastePreparer to small fakes whose effect is visible in the resulting bytes, so an
 * expectation shows which collaborator ran. A test adjusts the shared context (formatting, rules,
 * target application, separator), calls prepare or prepareMerged, and compares flavours, data,
 * priorities and counts. WholeTextFixture uses the real scanner and redactor instead, because long
 * texts and scans that give up are beyond what the token fake can show.
 */
#include "Engine/Paste/PastePreparer.h"
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Support/SecretTexts.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Literal custom rules only; a rule that matches counts as applied even when it changes nothing.
class LiteralCleaner final : public TextCleaning {
public:
    // Rules run in list order, each on the text left by the one before, so an earlier replacement
    // can create or remove a later match. The unnamed optional argument has no influence here.
    CleanupResult clean(const QString& text, const std::optional<QString>&, const CleanupOptions& o) const override {
        CleanupResult r{text, {}, 0, {}};
        for (const CleanupRule& rule : o.customRules)
            if (r.text.contains(rule.pattern)) {
                r.text.replace(rule.pattern, rule.replacement);
                r.appliedRuleIDs.append(rule.idString());
            }
        return r;
    }
};

class MarkerSanitizer final : public RichTextSanitizing {
public:
    // Removes two fixed marker strings and parses nothing, so the HTML sample loses its colour but
    // keeps an empty style attribute. Expected bytes in the tests depend on that leftover.
    QString sanitizeHTML(const QString& html, bool colours, bool fonts) const override {
        QString out = html;
        if (colours)
            out.remove("color:red;");
        if (fonts)
            out.remove("font-family:x;");
        return out;
    }
    // An empty result means the bytes do not start like RTF, which is different from RTF that
    // needed no change. The font flag is ignored, so only colour stripping can be observed through
    // this flavour.
    std::optional<QByteArray> sanitizeRTF(const QByteArray& rtf, bool colours, bool) const override {
        if (!rtf.startsWith("{\\rtf"))
            return std::nullopt;
        QByteArray out = rtf;
        if (colours)
            out.replace("\\cf1", "");
        return out;
    }
};

// "SECRETn" tokens are secrets of kind "token".
class TokenScanner final : public SecretScanning {
public:
    // Each hit covers seven characters, the word plus one digit, and the search resumes behind it,
    // so the ranges ascend and never overlap. In "a SECRET1 b SECRET2" they are 2 to 9 and 12 to
    // 19, with the upper bound exclusive.
    QList<SecretMatch> scan(const QString& text, bool) const override {
        QList<SecretMatch> out;
        for (qsizetype at = text.indexOf("SECRET"); at >= 0; at = text.indexOf("SECRET", at + 7))
            out.append({"token", {at, at + 7}});
        return out;
    }
    // This fake always finishes, so it can never take the preparer down the path for a scan that
    // gave up. That path is covered with the real scanner further down.
    std::optional<QList<SecretMatch>> scanWholeText(const QString& text, bool context) const override {
        return scan(text, context);
    }
};

class MarkerRedactor final : public Redacting {
public:
    // Works from the last match to the first because the marker and the secret differ in length.
    // Replacing the seven characters of SECRET1 with the sixteen of [REDACTED:token] moves
    // everything behind it by nine, which would spoil later ranges if they were still to be used.
    // This relies on matches arriving in ascending order.
    QString redact(const QString& text, const QList<SecretMatch>& matches) const override {
        QString out = text;
        for (qsizetype i = matches.size() - 1; i >= 0; --i)
            out.replace(matches[i].range.lower, matches[i].range.length(), "[REDACTED:" + matches[i].kind + "]");
        return out;
    }
    QString mask(const QString& text, const QList<SecretMatch>&) const override { return text; }
};

class JoiningBundler final : public BundleFormatting {
public:
    // The prefix makes the labels flag visible in the output, and the bar shows where one clip's
    // text ends and the next begins.
    QString format(const QList<ItemWithText>& items, bool labels, const QTimeZone&) const override {
        QStringList texts;
        for (const auto& p : items)
            texts << p.second;
        return QString(labels ? "labelled(" : "plain(") + texts.join("|") + ")";
    }
};

ClipRepresentation rep(const char* uti, const QByteArray& data, qint64 priority) {
    return ClipRepresentation{QString::fromLatin1(uti), data, priority};
}
// The sample flavours have distinct priorities, 5, 6 and 7, so a test can tell whose priority a
// result carries. The RTF and HTML contain exactly the markers that MarkerSanitizer removes;
// changing either side alone breaks the stripping tests.
const ClipRepresentation kRTF = rep("public.rtf", "{\\rtf \\cf1 hi}", 5);
const ClipRepresentation kHTML = rep("public.html", "<p style=\"color:red;\">hi</p>", 6);
const ClipRepresentation kText = rep("public.utf8-plain-text", "hi", 7);

ClipItem textItem(ClipKind kind = ClipKind::rich) {
    ClipItem item;
    item.id = 1;
    item.kind = kind;
    return item;
}

// The recorded kinds matter as well as the flag: when scanning finds nothing again, they decide
// the wording of the marker. The default matches the kind that TokenScanner reports.
ClipItem sensitiveItem(QList<QString> kinds = {"token"}) {
    ClipItem item = textItem(ClipKind::text);
    item.isSensitive = true;
    item.secretKinds = kinds;
    return item;
}

CleanupRule literalRule(const QString& pattern, const QString& replacement) {
    CleanupRule r;
    r.id = QUuid::createUuid();
    r.matchKind = CleanupRule::MatchKind::text;
    r.pattern = pattern;
    r.replacement = replacement;
    return r;
}

// Keeps the order of the representations, so comparing the whole list also checks that the
// preparer did not reorder them.
QList<QString> utis(const PreparedPaste& p) {
    QList<QString> out;
    for (const auto& r : p.representations)
        out << r.uti;
    return out;
}

struct PreparerFixture : ::testing::Test {
    LiteralCleaner cleaner;
    MarkerSanitizer sanitizer;
    TokenScanner scanner;
    MarkerRedactor redactor;
    JoiningBundler bundler;
    // Declared after the five fakes because members are constructed in declaration order, and they
    // have to exist before they are handed over here.
    PastePreparer preparer{cleaner, sanitizer, scanner, redactor, bundler, QTimeZone::utc()};
    // Without a target application nothing counts as protected, so a test sees no redaction from
    // prepare until it sets one, either directly or through protect.
    PasteContext context{std::nullopt, VimoSettings{}};

    // Sets both halves of the condition, the list entry and the target, to the same identifier. A
    // test that needs a mismatch overwrites the target afterwards.
    void protect(const QString& bundleID) {
        context.settings.protectedApps = {AppRef{bundleID, "Chat"}};
        context.targetApp = AppRef{bundleID, "Chat"};
    }
};

} // namespace

// The alternate mode inverts the setting: it drops rich flavours where the setting would keep them
// and keeps them where the setting is plain text. The plain-text flavour has to be there in all
// six combinations.
TEST_F(PreparerFixture, FormatChoiceFollowsSettingAndMode) {
    struct Case {
        PasteFormatting setting;
        PasteMode mode;
        bool keepsRich;
    };
    const QList<Case> cases{
        {PasteFormatting::asCopied, PasteMode::standard, true},
        {PasteFormatting::asCopied, PasteMode::alternateFormat, false},
        {PasteFormatting::withoutColours, PasteMode::standard, true},
        {PasteFormatting::withoutColours, PasteMode::alternateFormat, false},
        {PasteFormatting::plainText, PasteMode::standard, false},
        {PasteFormatting::plainText, PasteMode::alternateFormat, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.setting).toStdString() + " mode " + std::to_string(int(c.mode)));
        context.settings.pasteFormatting = c.setting;
        const PreparedPaste p = preparer.prepare(textItem(), {kRTF, kHTML, kText}, c.mode, context);
        EXPECT_EQ(utis(p).contains("public.rtf"), c.keepsRich);
        EXPECT_EQ(utis(p).contains("public.html"), c.keepsRich);
        EXPECT_TRUE(utis(p).contains("public.utf8-plain-text"));
    }
}

// The sensitive clip goes through untouched in original mode, with no target application set.
// Image and file clips keep even their RTF and HTML in alternateFormat mode, so the clip's kind
// decides before the formatting does.
TEST_F(PreparerFixture, OriginalAndImagesAndFilesPassThroughUnchanged) {
    const QList<ClipRepresentation> stored{kRTF, kHTML, kText, rep("public.png", "PNG", 1)};
    EXPECT_EQ(preparer.prepare(sensitiveItem(), stored, PasteMode::original, context),
              (PreparedPaste{stored, false, 0, false}));
    for (ClipKind kind : {ClipKind::image, ClipKind::file})
        for (PasteMode mode : {PasteMode::standard, PasteMode::alternateFormat})
            EXPECT_EQ(preparer.prepare(textItem(kind), stored, mode, context),
                      (PreparedPaste{stored, false, 0, false}));
}

// With no plain-text flavour in the clip, both rich flavours survive alternateFormat under the
// default settings, minus their colour markers. The RTF ends up with two spaces before "hi"
// because only the control word between them is removed.
TEST_F(PreparerFixture, RichOnlyClipIsStillStrippedOfColours) {
    const PreparedPaste p = preparer.prepare(textItem(), {kRTF, kHTML}, PasteMode::alternateFormat, context);
    ASSERT_EQ(utis(p), QList<QString>({"public.rtf", "public.html"}));
    EXPECT_EQ(p.representations[0].data, QByteArray("{\\rtf  hi}"));
    EXPECT_EQ(p.representations[1].data, QByteArray("<p style=\"\">hi</p>"));
    EXPECT_TRUE(p.wasCleaned);
}

// The rule rewrites the plain text only, so the RTF and HTML would still say "hi"; they have to
// go, or the target could paste the uncleaned version. The asCopied setting rules out colour
// stripping as the reason for wasCleaned, and the new text keeps the old priority of 7.
TEST_F(PreparerFixture, CleaningDropsRichFlavoursAndSkipsStripping) {
    context.settings.pasteFormatting = PasteFormatting::asCopied;
    context.settings.customCleanupRules = {literalRule("hi", "hello")};
    const PreparedPaste p = preparer.prepare(textItem(), {kRTF, kHTML, kText}, PasteMode::standard, context);
    EXPECT_EQ(utis(p), QList<QString>({"public.utf8-plain-text"}));
    EXPECT_EQ(p.representations[0].data, QByteArray("hello"));
    EXPECT_EQ(p.representations[0].priority, 7);
    EXPECT_TRUE(p.wasCleaned);
}

// The cleaner reports this rule as applied although "hi" becomes "hi". The preparer therefore has
// to judge by whether the text changed, not by the list of applied rules, or formatting would be
// lost for nothing.
TEST_F(PreparerFixture, RuleThatChangesNothingKeepsRichFlavours) {
    context.settings.pasteFormatting = PasteFormatting::asCopied;
    context.settings.customCleanupRules = {literalRule("hi", "hi")};
    const PreparedPaste p = preparer.prepare(textItem(), {kRTF, kHTML, kText}, PasteMode::standard, context);
    EXPECT_EQ(utis(p).size(), 3);
    EXPECT_FALSE(p.wasCleaned);
}

// Stripping needs the HTML as text, and the bytes FF FE are not valid UTF-8, so the flavour is
// dropped and here nothing remains. With asCopied the bytes are never decoded and pass through as
// they are.
TEST_F(PreparerFixture, NonUtf8HtmlDisappearsOnlyWhenStripping) {
    const ClipRepresentation badHTML = rep("public.html", QByteArray("<p>\xff\xfe</p>"), 6);
    context.settings.pasteFormatting = PasteFormatting::withoutColours;
    EXPECT_EQ(utis(preparer.prepare(textItem(), {badHTML}, PasteMode::standard, context)), QList<QString>());
    context.settings.pasteFormatting = PasteFormatting::asCopied;
    EXPECT_EQ(utis(preparer.prepare(textItem(), {badHTML}, PasteMode::standard, context)),
              QList<QString>({"public.html"}));
}

TEST_F(PreparerFixture, RedactionForProtectedApplications) {
    struct Case {
        const char* name;
        ClipItem item;
        QList<ClipRepresentation> reps;
        QByteArray text;
        qint64 priority;
        qint64 count;
    };
    ClipItem image = sensitiveItem();
    image.kind = ClipKind::image;
    ClipItem file = sensitiveItem();
    file.kind = ClipKind::file;
    // The count is the number of scanner matches when they are replaced in place, but 1 when the
    // whole text gives way to a marker: the concealed clip holds two tokens and still counts 1.
    // The plain text's own priority is kept, as the 3 shows. Clips without plain text get a new
    // text at priority 7 and the generic marker, even though their recorded kind is "token".
    const QList<Case> cases{
        {"two scanner matches",
         sensitiveItem(),
         {rep("public.utf8-plain-text", "a SECRET1 b SECRET2", 7)},
         "a [REDACTED:token] b [REDACTED:token]",
         7,
         2},
        {"concealed wins over matches",
         sensitiveItem({"concealed", "token"}),
         {rep("public.utf8-plain-text", "SECRET1 SECRET2", 7)},
         "[REDACTED:concealed]",
         7,
         1},
        {"likely password not found again",
         sensitiveItem({"likely-password"}),
         {rep("public.utf8-plain-text", "hunter2", 7)},
         "[REDACTED:likely-password]",
         7,
         1},
        {"no kinds at all", sensitiveItem({}), {rep("public.utf8-plain-text", "x", 3)}, "[REDACTED:secret]", 3, 1},
        {"rich only", sensitiveItem(), {kRTF}, "[REDACTED:secret]", 7, 1},
        {"image", image, {rep("public.png", "PNG", 1)}, "[REDACTED:secret]", 7, 1},
        {"file with its path text",
         file,
         {rep("public.file-url", "file:///k", 0), rep("public.utf8-plain-text", "/k SECRET9", 7)},
         "/k [REDACTED:token]",
         7,
         1},
    };
    protect("com.example.chat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedPaste p = preparer.prepare(c.item, c.reps, PasteMode::standard, context);
        // Every other flavour must be gone, since an RTF, image or file URL left beside the
        // redacted text would still carry the secret. Stopping here also protects the index access
        // below.
        ASSERT_EQ(p.representations.size(), 1);
        EXPECT_EQ(p.representations[0].uti, "public.utf8-plain-text");
        EXPECT_EQ(p.representations[0].data, c.text);
        EXPECT_EQ(p.representations[0].priority, c.priority);
        EXPECT_EQ(p.redactedCount, c.count);
        EXPECT_TRUE(p.wasRedacted);
    }
}

// The target differs from the listed identifier only in the case of one letter, and that is enough
// to leave it unprotected although the display names agree. The last check is the reverse: a
// different name does not matter when the identifier matches.
TEST_F(PreparerFixture, ProtectionMatchesBundleIdentifierExactly) {
    protect("com.example.chat");
    context.targetApp = AppRef{"com.example.Chat", "Chat"};
    const PreparedPaste p =
        preparer.prepare(sensitiveItem(), {rep("public.utf8-plain-text", "SECRET1", 7)}, PasteMode::standard, context);
    EXPECT_FALSE(p.wasRedacted);
    EXPECT_EQ(p.representations[0].data, QByteArray("SECRET1"));
    EXPECT_FALSE(PastePreparer::isProtected(std::nullopt, context.settings.protectedApps));
    EXPECT_TRUE(PastePreparer::isProtected(AppRef{"com.example.chat", "Other name"}, context.settings.protectedApps));
}

TEST_F(PreparerFixture, DefaultProtectedListRedactsForTheLinuxBuildsOfItsApplications) {
    // The frontmost tracker reports desktop ids; the default list names the applications by preset identifier.
    const struct {
        const char* target;
        bool redacted;
    } cases[] = {
        {"slack", true},           {"com.slack.Slack", true},       {"discord", true},
        {"teams-for-linux", true}, {"org.telegram.desktop", true},  {"com.tinyspeck.slackmacgap", true},
        {"Slack", false},          {"org.gnome.TextEditor", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Only the target is set, so the protected list is the one that default settings bring.
        // The same display name is used for every case, which leaves the identifier as the sole
        // difference.
        context.targetApp = AppRef{c.target, "App"};
        const PreparedPaste p = preparer.prepare(sensitiveItem(), {rep("public.utf8-plain-text", "key SECRET1 end", 7)},
                                                 PasteMode::standard, context);
        EXPECT_EQ(p.wasRedacted, c.redacted);
        EXPECT_EQ(p.representations[0].data,
                  c.redacted ? QByteArray("key [REDACTED:token] end") : QByteArray("key SECRET1 end"));
    }
}

// No target application is set, yet the sensitive clip is redacted: merging does so regardless of
// where the text goes. The image adds neither text nor a separator, so the result is "one, two"
// and not "one, , two".
TEST_F(PreparerFixture, MergeSkipsImagesAndRedactsEverySensitiveClip) {
    ClipItem image = textItem(ClipKind::image);
    const QList<ItemWithRepresentations> items{
        {textItem(ClipKind::text), {rep("public.utf8-plain-text", "one", 7)}},
        {image, {rep("public.png", "PNG", 1)}},
        {sensitiveItem(), {rep("public.utf8-plain-text", "two SECRET1", 7)}},
    };
    context.settings.mergeSeparator = MergeSeparator::comma();
    const PreparedPaste merged = preparer.prepareMerged(items, MultiPasteMode::merge, context);
    ASSERT_EQ(merged.representations.size(), 1);
    EXPECT_EQ(merged.representations[0].data, QByteArray("one, two [REDACTED:token]"));
    EXPECT_EQ(merged.representations[0].priority, 7);
    EXPECT_EQ(merged.redactedCount, 1);

    context.settings.mergeSeparator = MergeSeparator::custom("");
    EXPECT_EQ(preparer.prepareMerged(items, MultiPasteMode::merge, context).representations[0].data,
              QByteArray("onetwo [REDACTED:token]"));
    // Bundle mode takes its text from the formatter instead of the merge separator, and the
    // formatter already receives the redacted text.
    EXPECT_EQ(preparer.prepareMerged(items, MultiPasteMode::bundle, context).representations[0].data,
              QByteArray("labelled(one|two [REDACTED:token])"));
    // When no clip has text to contribute, the result is a default PreparedPaste with no
    // representations, not a text flavour with nothing in it.
    EXPECT_EQ(preparer.prepareMerged({{image, {rep("public.png", "PNG", 1)}}}, MultiPasteMode::merge, context),
              PreparedPaste{});
}

namespace {

// The real scanner and redactor, for the redaction of long texts.
struct WholeTextFixture : ::testing::Test {
    LiteralCleaner cleaner;
    MarkerSanitizer sanitizer;
    Redactor redactor;
    JoiningBundler bundler;
    PasteContext context{AppRef{"com.example.chat", "Chat"}, VimoSettings{}};

    WholeTextFixture() { context.settings.protectedApps = {*context.targetApp}; }

    // Builds a preparer for each call because the scanner varies between tests. The clip is marked
    // sensitive and the target is on the protected list, so the text always takes the redaction
    // path.
    PreparedPaste pasted(const SecretScanning& scanner, const QString& text) const {
        const PastePreparer preparer{cleaner, sanitizer, scanner, redactor, bundler, QTimeZone::utc()};
        ClipItem item = sensitiveItem({"github-pat"});
        return preparer.prepare(item, {rep("public.utf8-plain-text", text.toUtf8(), 7)}, PasteMode::standard, context);
    }
};

// Adds whole lines until the size is reached and then cuts to exactly that many characters, so the
// last line may be incomplete. The content is plain ASCII, which makes character offsets and UTF-8
// byte offsets the same.
QString logLines(qsizetype size) {
    QString out;
    for (int i = 0; out.size() < size; ++i)
        out += QStringLiteral("12:00:%1 INFO request %2 served in 3 ms\n").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
    return out.left(size);
}

QString githubToken(char fill) {
    return QStringLiteral("ghp_") + QString(36, QLatin1Char(fill));
}

} // namespace

TEST_F(WholeTextFixture, SensitiveLogIsRedactedToItsEnd) {
    // A 70 KB log with a token in the head and others past it, one across the end of the scanner's first step.
    const SecretScanner scanner;
    const QString first = githubToken('a'), second = githubToken('b'), straddling = githubToken('c');
    QString log = logLines(70'000);
    // Each replacement removes as many characters as it inserts, 42 for a 40-character token and
    // its two spaces, so the log keeps its length and the later offsets stay valid.
    log.replace(1'000, first.size() + 2, QLatin1Char(' ') + first + QLatin1Char(' '));
    // The space lands at 65,516 and the token runs from 65,517 to 65,556, so 19 of its characters
    // lie before 65,536 and 21 from there on. A scan in separate steps without overlap would miss
    // it.
    log.replace(65'536 - 20, straddling.size() + 2, QLatin1Char(' ') + straddling + QLatin1Char(' '));
    log.replace(68'000, second.size() + 2, QLatin1Char(' ') + second + QLatin1Char(' '));
    ASSERT_EQ(scanner.scan(log, true).size(), 1); // what capture sees

    const PreparedPaste p = pasted(scanner, log);
    ASSERT_EQ(p.representations.size(), 1);
    const QString out = QString::fromUtf8(p.representations[0].data);
    // Looks for the 36 characters after the prefix, so a token that lost only its first part would
    // still be noticed.
    for (const QString& token : {first, second, straddling})
        EXPECT_FALSE(out.contains(token.mid(4)));
    EXPECT_EQ(out.count(QStringLiteral("[REDACTED:github-pat]")), 3);
    EXPECT_EQ(p.redactedCount, 3);
    EXPECT_TRUE(p.wasRedacted);
    // The last token ends before 68,042 and this tail starts at 69,500, so the end of the log must
    // come through unchanged rather than be cut off or swallowed by a marker.
    EXPECT_TRUE(out.endsWith(log.right(500)));

    // Merging has to scan the whole text too. The clip is recorded with the kind "token" here, but
    // the three matches found by the scanner decide the count.
    const PastePreparer preparer{cleaner, sanitizer, scanner, redactor, bundler, QTimeZone::utc()};
    const PreparedPaste merged = preparer.prepareMerged(
        {{sensitiveItem(), {rep("public.utf8-plain-text", log.toUtf8(), 7)}}}, MultiPasteMode::merge, context);
    EXPECT_EQ(merged.redactedCount, 3);
    EXPECT_FALSE(QString::fromUtf8(merged.representations[0].data).contains(second.mid(4)));
}

TEST_F(WholeTextFixture, TextTheScannerCannotFinishPastesAsOneMarker) {
    // Keywords of every rule throughout, and a whole-text limit far below what they take.
    const SecretScanner scanner(SecretRules::all(), SecretScanner::kDefaultMaxScanBytes, 20);
    // Both ends hold a token that could be found on its own. Since the scan stops before it has
    // seen everything, replacing just the known matches could leave the later one readable, so the
    // whole text becomes a single marker.
    const QString text = githubToken('a') + QStringLiteral(" ") + test::keywordRepeats(300'000) + githubToken('b');
    const PreparedPaste p = pasted(scanner, text);
    EXPECT_EQ(p.representations, (QList<ClipRepresentation>{rep("public.utf8-plain-text", "[REDACTED:secret]", 7)}));
    EXPECT_EQ(p.redactedCount, 1);
    EXPECT_TRUE(p.wasRedacted);
}
