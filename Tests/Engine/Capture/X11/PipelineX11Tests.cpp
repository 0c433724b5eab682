#include "Engine/Capture/CapturePipeline.h"
#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/FileKeyStore.h"
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Engine/Storage/HistoryStore.h"
#include "Fakes/FakeFrontmostApp.h"
#include "Fakes/NullHistoryStore.h"
#include "Models/PasteboardType.h"
#include "Platform/X11/SystemPasteboard.h"
#include "Support/TestEnvironment.h"
#include "XTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

QString token() {
    return QStringLiteral("ghp_") + QString(32, QLatin1Char('r')) + QStringLiteral("Xy42");
}

class PipelineX11Test : public ::testing::Test {
protected:
    PipelineX11Test()
        : vault(std::make_shared<FileKeyStore>(dir.file("key"))), store(dir.file("history"), vault, date),
          pipeline(pasteboard, frontmost, settings, store, scanner, redactor, date) {
        settings.value = VimoSettings::defaults();
        frontmost.front = AppRef{"org.gnome.TextEditor", "Text Editor"};
        frontmost.recent = {*frontmost.front};
    }

    void SetUp() override { ASSERT_TRUE(pasteboard.isConnected()); }

    // Waits for an outside owner to take the clipboard, then captures that change.
    CaptureOutcome captureNextChange(qint64 before) {
        EXPECT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
        return pipeline.capture(pasteboard.changeCount());
    }

    QList<ClipItem> items() { return store.items(SearchQuery{}, 50); }

    TempDir dir;
    SystemDateProvider date;
    CryptoVault vault;
    HistoryStore store;
    SystemPasteboard pasteboard;
    FakeFrontmostApp frontmost;
    StaticSettings settings;
    SecretScanner scanner;
    Redactor redactor;
    CapturePipeline pipeline;
};

} // namespace

TEST_F(PipelineX11Test, XclipTextWithAKeyIsStoredSensitiveAndMasked) {
    const QByteArray text = ("deploy key " + token() + "\n").toUtf8();
    const qint64 before = pasteboard.changeCount();
    auto owner = startXclipOwner(text);
    const CaptureOutcome outcome = captureNextChange(before);
    ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::stored);
    const QList<ClipItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].isSensitive);
    EXPECT_EQ(stored[0].secretKinds, QList<QString>{"github-pat"});
    EXPECT_EQ(stored[0].title, QStringLiteral("deploy key ghp_") + QString(8, QChar(0x2022)) + QStringLiteral("Xy42"));
    EXPECT_EQ(stored[0].sourceBundleID, QString("org.gnome.TextEditor"));
    const QList<ClipRepresentation> reps = store.representations(stored[0].id);
    ASSERT_EQ(reps.size(), 1);
    EXPECT_EQ(reps[0].uti, PasteboardType::plainText());
    EXPECT_EQ(reps[0].data, text);
}

TEST_F(PipelineX11Test, MarkersFromRealOwners) {
    struct Case {
        const char* name;
        QStringList args;
        CaptureOutcome::Kind kind;
        std::optional<CaptureSkipReason> reason;
    } cases[] = {
        {"password-manager hint",
         {"own", "-t", "UTF8_STRING=hunter2", "-t", "x-kde-passwordManagerHint=secret"},
         CaptureOutcome::Kind::concealed,
         std::nullopt},
        {"transient",
         {"own", "-t", "UTF8_STRING=one-time code", "-z", "org.nspasteboard.TransientType"},
         CaptureOutcome::Kind::skipped,
         CaptureSkipReason::transient()},
        {"endless owner is cut off at the cap",
         {"endless", "-t", "UTF8_STRING=x"},
         CaptureOutcome::Kind::skipped,
         CaptureSkipReason::noContent()},
    };
    for (const Case& c : cases) {
        const qint64 before = pasteboard.changeCount();
        auto owner = startTestClient(c.args);
        ASSERT_EQ(owner->readyLine, "ready") << c.name;
        const CaptureOutcome outcome = captureNextChange(before);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.skipReason, c.reason) << c.name;
    }
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(PipelineX11Test, SourceMarkerAndImageFromRealOwners) {
    const qint64 start = pasteboard.changeCount();
    auto notes =
        startTestClient({"own", "-t", "UTF8_STRING=shopping list", "-t", "org.nspasteboard.source=com.example.Notes"});
    ASSERT_EQ(notes->readyLine, "ready");
    ASSERT_EQ(captureNextChange(start).kind, CaptureOutcome::Kind::stored);
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0].sourceBundleID, QString("com.example.Notes"));
    EXPECT_EQ(items()[0].sourceAppName, QString("Notes"));

    QImage img(64, 40, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    const qint64 before = pasteboard.changeCount();
    auto owner = startXclipOwner(png, QStringLiteral("image/png"));
    ASSERT_EQ(captureNextChange(before).kind, CaptureOutcome::Kind::stored);
    const ClipItem image = items().first();
    EXPECT_EQ(image.kind, ClipKind::image);
    EXPECT_EQ(image.title, QString::fromUtf8("Image \u00b7 64 \u00d7 40"));
    EXPECT_EQ(image.imageWidth, 64);
}

TEST_F(PipelineX11Test, OwnWritesAreNotCaptured) {
    const qint64 count = pasteboard.write({ClipRepresentation{PasteboardType::plainText(), "pasted by us", 0}},
                                          {PasteboardType::internalMarker()});
    EXPECT_EQ(pipeline.capture(count), CaptureOutcome::skipped(CaptureSkipReason::vimoWrite()));
    EXPECT_TRUE(items().isEmpty());
}
