// A secret in a clip that offers only HTML or only RTF, from the copy to the paste: found, sealed in the real store,
// set to expire, and never pasted into a protected application.
#include "Engine/Capture/CapturePipeline.h"
#include "Engine/Cleanup/BundleFormatter.h"
#include "Engine/Cleanup/RichTextSanitizer.h"
#include "Engine/Cleanup/TextCleaner.h"
#include "Engine/Paste/PastePreparer.h"
#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/FileKeyStore.h"
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Engine/Storage/HistoryStore.h"
#include "Engine/Storage/Sql/SqlConnection.h"
#include "Fakes/FakeDateProvider.h"
#include "Fakes/FakeFrontmostApp.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/NullHistoryStore.h"
#include "Models/PasteboardType.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// Four prefix characters, 32 fillers and a four-character tail make 40 characters, the length of a
// classic GitHub token. The tail differs from the filler so that the masked title can be checked
// for the right last four.
QString token() {
    return QStringLiteral("ghp_") + QString(32, QLatin1Char('h')) + QStringLiteral("Rt57");
}

// Members are constructed in declaration order, so the folder, date and vault have to stand above
// the store, and the store and its helpers above the pipeline that is built from them.
class RichClipSecretTest : public ::testing::Test {
protected:
    RichClipSecretTest()
        : vault(std::make_shared<FileKeyStore>(dir.file("key"))), store(dir.file("history"), vault, date),
          pipeline(pasteboard, frontmost, settings, store, scanner, redactor, date),
          preparer(cleaner, sanitizer, scanner, redactor, bundler, QTimeZone::utc()) {
        settings.value = VimoSettings::defaults();
        date.date = Date::systemNow(); // the store hands out nothing that has expired by the system clock
        frontmost.front = AppRef{"org.gnome.TextEditor", "Text Editor"};
        frontmost.recent = {*frontmost.front};
    }

    // Every file of the history folder, the database and its write-ahead log included.
    QByteArray historyBytes() const {
        QByteArray all;
        const QDir folder(dir.file("history"));
        // Hidden files are asked for explicitly, because QDir otherwise leaves them out and their
        // bytes would go unsearched.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }

    // Reads the storage column over a second connection, past the store's own decryption, so the
    // result shows how the bytes lie on disk. It has one entry per representation, so comparing
    // whole lists checks their number too.
    QStringList storageKinds(qint64 id) const {
        QStringList kinds;
        auto db = SqlConnection::open(dir.file("history") + QStringLiteral("/vimo.sqlite"));
        auto st = db->prepare(QStringLiteral("SELECT storage FROM representation WHERE item_id = ? ORDER BY id"));
        st.bind(1, id);
        while (st.step())
            kinds << st.text(0);
        return kinds;
    }

    TempDir dir;
    FakeDateProvider date;
    CryptoVault vault;
    HistoryStore store;
    FakePasteboard pasteboard;
    FakeFrontmostApp frontmost;
    StaticSettings settings;
    SecretScanner scanner;
    Redactor redactor;
    CapturePipeline pipeline;
    TextCleaner cleaner;
    RichTextSanitizer sanitizer;
    BundleFormatter bundler;
    PastePreparer preparer;
};

} // namespace

TEST_F(RichClipSecretTest, SecretInHTMLOrRTFOnlyIsSealedExpiresAndIsNeverPasted) {
    const QString t = token();
    // Both clips show the same text, "deploy" and the token, and neither offers a plain-text
    // flavour, so the scan has to get at text inside markup. In the RTF, the blank after \b ends
    // the control word and is not part of the text.
    struct Case {
        const char* name;
        QString type;
        QByteArray data;
    } cases[] = {
        {"HTML only", PasteboardType::html(), ("<p style=\"color:red\">deploy <b>" + t + "</b></p>").toUtf8()},
        {"RTF only", PasteboardType::rtf(),
         ("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0\\fs24 deploy \\b " + t + "\\b0\\par}").toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard.setFromOutside({{c.type, c.data}});
        const CaptureOutcome outcome = pipeline.capture(pasteboard.changeCount());
        // Has to be fatal, since the next line dereferences the upsert of a stored outcome.
        ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::stored);
        const ClipItem item = outcome.upsert->item;

        EXPECT_TRUE(item.isSensitive);
        EXPECT_EQ(item.kind, ClipKind::rich);
        EXPECT_EQ(item.secretKinds, QList<QString>{"github-pat"});
        // An exact comparison works because the pipeline takes its time from the fake date, which
        // the test does not move.
        EXPECT_EQ(item.expiresAt, date.date.adding(600));
        // The title comes from the visible text with the markup gone. The 32 fillers shrink to
        // eight bullets, so the token's length does not show either.
        EXPECT_EQ(item.title, QStringLiteral("deploy ghp_") + QString(8, QChar(0x2022)) + QStringLiteral("Rt57"));
        EXPECT_EQ(storageKinds(item.id), QStringList{"encrypted_inline"});
        // Searches the raw bytes of the folder, so a clear copy left in a title or any other
        // column would fail here as well as one in the representation.
        EXPECT_FALSE(historyBytes().contains(t.toUtf8()));
        const QList<ClipRepresentation> stored = store.representations(item.id);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].data, c.data); // opens again whole

        // Into a protected application, in either format, only the whole-clip marker goes.
        const PasteContext protectedTarget{settings.value.protectedApps.first(), settings.value};
        for (PasteMode mode : {PasteMode::standard, PasteMode::alternateFormat}) {
            const PreparedPaste p = preparer.prepare(item, stored, mode, protectedTarget);
            ASSERT_EQ(p.representations.size(), 1);
            // The type changes along with the data: the styled flavour, whose markup holds the
            // token, is replaced by plain text.
            EXPECT_EQ(p.representations[0].uti, PasteboardType::plainText());
            EXPECT_EQ(p.representations[0].data, QByteArray("[REDACTED:secret]"));
            EXPECT_TRUE(p.wasRedacted);
        }
    }
}

// The counterpart to the test above: HTML alone must not lead to sealing or an expiry. The same
// route without a token ends in "inline" storage instead of "encrypted_inline".
TEST_F(RichClipSecretTest, RichClipWithoutASecretStaysClear) {
    pasteboard.setFromOutside({{PasteboardType::html(), QByteArray("<p>meeting notes for <b>Thursday</b></p>")}});
    const CaptureOutcome outcome = pipeline.capture(pasteboard.changeCount());
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::stored);
    EXPECT_FALSE(outcome.upsert->item.isSensitive);
    EXPECT_EQ(outcome.upsert->item.expiresAt, std::nullopt);
    EXPECT_EQ(storageKinds(outcome.upsert->item.id), QStringList{"inline"});
}
