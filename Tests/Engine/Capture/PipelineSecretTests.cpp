// Secret detection, masking and sensitivity in capture, and what reaches the log.
#include "PipelineFixture.h"

#include "Engine/Capture/ContentHasher.h"

#include <QBuffer>
#include <QImage>
#include <QMutex>
#include <QStringList>

using namespace vimo;
using namespace vimo::test;

namespace {

// A made-up token, built at run time.
QString githubToken(char fill = 'k') {
    // Forty characters: the prefix, 32 fill characters and a fixed ending. Another fill gives
    // another token, while the first and last four characters, which masking leaves visible, stay
    // the same.
    return QStringLiteral("ghp_") + QString(32, QLatin1Char(fill)) + "Zq81";
}
QString npmToken() {
    return QStringLiteral("npm_") + QString(32, QLatin1Char('m')) + "Wx27";
}

QByteArray png(int w, int h) {
    // A real encoded image, because the titles checked below contain its width and height.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Collects every log message while it lives.
class LogCapture {
public:
    // Empties the shared list first, so messages collected by an earlier instance do not count.
    LogCapture() {
        messages().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static because Qt takes a plain function as message handler, which has no object to store
    // into.
    static QStringList& messages() {
        static QStringList m;
        return m;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        // Messages can come from the capture worker as well as from the test thread, and both
        // append to the same list.
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        // The category goes in front of the message, so the checks see it too; a null category
        // becomes an empty string.
        messages().append(QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') + message);
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST_F(PipelineTest, SecretMakesTheClipSensitiveWithAMaskedTitle) {
    const QString token = githubToken();
    const QString text = QStringLiteral("deploy with ") + token + QStringLiteral(" tonight");
    const CaptureOutcome outcome = copyText(text);
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::stored);
    const NewClip& clip = lastClip();
    EXPECT_TRUE(clip.isSensitive);
    EXPECT_EQ(clip.secretKinds, QList<QString>{"github-pat"});
    // The first and last four characters of the token stay and exactly eight bullets replace the
    // 32 between, so the title does not show the token's length. The words around it are kept.
    EXPECT_EQ(clip.title,
              QStringLiteral("deploy with ghp_") + QString(8, QChar(0x2022)) + QStringLiteral("Zq81 tonight"));
    EXPECT_FALSE(clip.title.contains(token));
    // No search text for a sensitive clip, or the token could be found in the index unmasked.
    EXPECT_EQ(clip.searchText, std::nullopt);
    // Ten minutes after the capture date.
    EXPECT_EQ(clip.expiresAt, date.date.adding(600));
    EXPECT_EQ(clip.representations[0].data, text.toUtf8()); // the store encrypts it; capture keeps it whole
    ASSERT_TRUE(pipeline->lastCapture());
    EXPECT_TRUE(pipeline->lastCapture()->isSensitive);
    EXPECT_EQ(pipeline->lastCapture()->plainText, std::nullopt);

    // Without an expiry time the clip is still sensitive but is kept without a limit.
    settings.value.secretExpirySeconds.reset();
    ASSERT_EQ(copyText(text + QStringLiteral("!")).kind, CaptureOutcome::Kind::stored);
    EXPECT_TRUE(lastClip().isSensitive);
    EXPECT_EQ(lastClip().expiresAt, std::nullopt);
}

TEST_F(PipelineTest, KindsAreListedOnceInMatchOrder) {
    // Three tokens of two kinds. The npm token stands first in the text, so its kind leads, and
    // the second GitHub token adds nothing.
    const QString text = npmToken() + QStringLiteral("\n") + githubToken('a') + QStringLiteral("\n") + githubToken('b');
    ASSERT_EQ(copyText(text).kind, CaptureOutcome::Kind::stored);
    EXPECT_EQ(lastClip().secretKinds, (QList<QString>{"npm-access-token", "github-pat"}));
}

TEST_F(PipelineTest, PasswordSettings) {
    // The texts differ slightly between the on and off cases, by a trailing space or the last
    // letter, so each is new content with its own hash.
    struct Case {
        const char* name;
        QString text;
        bool byContext, likely;
        QList<QString> kinds; // empty: an ordinary clip
    } cases[] = {
        {"likely password, on", QStringLiteral("Xk9#mQ2vL7"), true, true, {"likely-password"}},
        {"likely password, off", QStringLiteral("Xk9#mQ2vL7 "), true, false, {}},
        {"password context, on", QStringLiteral("password: hunter22x"), true, true, {"password"}},
        {"password context, off", QStringLiteral("password: hunter22y"), false, true, {}},
        {"a secret rule wins over the shape", githubToken(), true, true, {"github-pat"}},
    };
    for (const Case& c : cases) {
        settings.value.detectPasswordsByContext = c.byContext;
        settings.value.detectLikelyPasswords = c.likely;
        ASSERT_EQ(copyText(c.text).kind, CaptureOutcome::Kind::stored) << c.name;
        EXPECT_EQ(lastClip().secretKinds, c.kinds) << c.name;
        EXPECT_EQ(lastClip().isSensitive, !c.kinds.isEmpty()) << c.name;
        // Search text is present exactly when no kind was found.
        EXPECT_EQ(lastClip().searchText.has_value(), c.kinds.isEmpty()) << c.name;
    }
    // A likely password under 20 characters masks to bullets alone.
    settings.value.detectLikelyPasswords = true;
    // Ten characters once the surrounding white space is gone. The first and last four would
    // reveal most of it, so nothing is shown, and the eight bullets do not match its length
    // either.
    ASSERT_EQ(copyText(QStringLiteral("  Qz7!pLm3Rv\n")).kind, CaptureOutcome::Kind::stored);
    EXPECT_EQ(lastClip().title, QString(8, QChar(0x2022)));
}

TEST_F(PipelineTest, AllowlistSkipsScanningAndAFailingLookupDoesNot) {
    const QString text = QStringLiteral("token in docs ") + githubToken();
    // The allowlist goes by the hash of the whole text, so it covers this exact copy and not the
    // token in other surroundings.
    store.allowlist.insert(ContentHasher::hash(text.toUtf8()));
    ASSERT_EQ(copyText(text).kind, CaptureOutcome::Kind::stored);
    EXPECT_FALSE(lastClip().isSensitive);
    EXPECT_EQ(lastClip().searchText, text);

    // If the lookup fails, the text is scanned as if it were not listed. The error must neither
    // let the secret through nor change the capture status.
    store.allowlistThrows = true;
    ASSERT_EQ(copyText(text + QStringLiteral(".")).kind, CaptureOutcome::Kind::stored);
    EXPECT_TRUE(lastClip().isSensitive);
    EXPECT_EQ(pipeline->status(), CaptureStatus::running);
}

TEST_F(PipelineTest, ConcealedKindsComeFirst) {
    // Without this setting the test could not count on a concealed copy being stored at all.
    settings.value.keepConcealedItems = true;
    ASSERT_EQ(copyText(githubToken(), {PasteboardType::concealed()}).kind, CaptureOutcome::Kind::stored);
    EXPECT_EQ(lastClip().secretKinds, (QList<QString>{"concealed", "github-pat"}));
    // The fixed title for concealed items wins over the masked text, so not even the token's ends
    // are shown.
    EXPECT_EQ(lastClip().title, CapturePipeline::concealedTitle());
}

TEST_F(PipelineTest, SecretBesideAnImageOrAFileIsNotStoredInTheClear) {
    const QString token = githubToken();
    // Image with a plain-text flavour holding a key: sensitive (so the store encrypts it), titled by its size.
    ASSERT_EQ(copy({{PasteboardType::png(), png(8, 6)}, {PasteboardType::plainText(), token.toUtf8()}}).kind,
              CaptureOutcome::Kind::stored);
    // The image decides the kind, but the text beside it is still scanned.
    EXPECT_EQ(lastClip().kind, ClipKind::image);
    EXPECT_TRUE(lastClip().isSensitive);
    EXPECT_EQ(lastClip().secretKinds, QList<QString>{"github-pat"});
    EXPECT_EQ(lastClip().title, QString::fromUtf8("Image \u00b7 8 \u00d7 6"));
    EXPECT_EQ(lastClip().searchText, std::nullopt);

    // A file entry whose title would come from the text falls back to the masked text.
    ASSERT_EQ(copy({{PasteboardType::fileURL(), "https://example.com/not-a-file"},
                    {PasteboardType::plainText(), (QStringLiteral("/srv/") + token).toUtf8()}})
                  .kind,
              CaptureOutcome::Kind::stored);
    EXPECT_EQ(lastClip().kind, ClipKind::file);
    EXPECT_TRUE(lastClip().isSensitive);
    EXPECT_FALSE(lastClip().title.contains(token));
    // Only the masked token is left; the "/srv/" in front of it is not part of the title.
    EXPECT_EQ(lastClip().title, QStringLiteral("ghp_") + QString(8, QChar(0x2022)) + QStringLiteral("Zq81"));
    EXPECT_EQ(lastClip().searchText, std::nullopt);

    // A file clip titled from its URL keeps that title.
    ASSERT_EQ(
        copy({{PasteboardType::fileURL(), "file:///home/u/keys.txt"}, {PasteboardType::plainText(), token.toUtf8()}})
            .kind,
        CaptureOutcome::Kind::stored);
    // The file name holds no secret and can be shown, yet the clip stays sensitive because of its
    // text flavour.
    EXPECT_TRUE(lastClip().isSensitive);
    EXPECT_EQ(lastClip().title, "keys.txt");

    // The same image without a secret stays ordinary.
    ASSERT_EQ(copy({{PasteboardType::png(), png(9, 6)}, {PasteboardType::plainText(), "a chart"}}).kind,
              CaptureOutcome::Kind::stored);
    EXPECT_FALSE(lastClip().isSensitive);
}

TEST_F(PipelineTest, SecretInAURLFlavourWithoutPlainTextIsMasked) {
    const QString hook =
        QStringLiteral("https://hooks.slack.com/services/T0AAAA/B0BBBB/") + QString(24, QLatin1Char('h'));
    // No plain-text flavour here, so the scan has to take its text from the URL itself.
    ASSERT_EQ(copy({{PasteboardType::url(), hook.toUtf8()}}).kind, CaptureOutcome::Kind::stored);
    EXPECT_EQ(lastClip().kind, ClipKind::link);
    EXPECT_TRUE(lastClip().isSensitive);
    EXPECT_EQ(lastClip().secretKinds, QList<QString>{"slack-webhook-url"});
    // The middle part of the address must be masked too, not only the long final section. The last
    // four characters remain visible.
    EXPECT_FALSE(lastClip().title.contains(QStringLiteral("B0BBBB")));
    EXPECT_TRUE(lastClip().title.endsWith(QStringLiteral("hhhh")));
}

TEST_F(PipelineTest, NoClipContentReachesTheLog) {
    const QString token = githubToken();
    const QString text = QStringLiteral("db dump ") + token;
    // Installed before the first copy, so that every message from here on is collected.
    LogCapture log;
    settings.value.keepConcealedItems = true;
    copyText(text);
    copyText(text, {PasteboardType::concealed()});
    copyText(QString(6'000'000, QLatin1Char('q')));
    // A store error whose message quotes the value it failed on.
    store.failUpsert = [&](const NewClip& clip) {
        // The message carries the clip's text and its hash, so logging the error's text as it
        // stands would fail the checks below.
        throw HistoryError(("UNIQUE constraint failed near '" + text + "' hash " + clip.contentHash).toStdString());
    };
    EXPECT_EQ(copyText(text + QStringLiteral(" again")), CaptureOutcome::storeFailed());
    // Handles the current change once more and waits for the end, so the log is complete before it
    // is read.
    pipeline->process(pasteboard.changeCount()).waitForFinished();

    const QStringList& lines = LogCapture::messages();
    // Without any lines the loop below would pass without checking anything, and last() needs at
    // least one.
    ASSERT_FALSE(lines.isEmpty());
    // The log names the type of the error and not its message, which is where the clip's content
    // would be.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("Capture store failed: vimo::HistoryError")))
        << qPrintable(lines.last());
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("ghp_"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("db dump"))) << qPrintable(line);
        EXPECT_FALSE(line.contains(QStringLiteral("UNIQUE"))) << qPrintable(line);
        // The hash of the failing clip is kept out as well, since it would let someone confirm a
        // guessed text.
        EXPECT_FALSE(line.contains(ContentHasher::hash((text + QStringLiteral(" again")).toUtf8())))
            << qPrintable(line);
    }
}
