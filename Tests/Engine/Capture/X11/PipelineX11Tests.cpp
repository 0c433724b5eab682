/*
 * Runs the capture pipeline against a live X11 clipboard, with separate client processes as the
 * owners and a real store behind it. A test notes the change count, starts an owner, waits for the
 * count to rise and then captures that change. Read timeouts run on a manual clock, so an owner
 * that stays silent costs simulated time, and the tests can name exactly which requests were left
 * open.
 */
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
#include "Support/ManualClock.h"
#include "Support/TestEnvironment.h"
#include "XTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// In seconds of the manual clock. The pasteboard and the code that advances the clock share this
// value, because a smaller step would leave an unanswered read pending.
constexpr double kReadTimeout = 1.5;

// A 1 x 1 PNG, as an owner serves it.
constexpr char kOnePixelPNGHex[] =
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
    "9c63606868000001840101568f20230000000049454e44ae426082";

QString token() {
    return QStringLiteral("ghp_") + QString(32, QLatin1Char('r')) + QStringLiteral("Xy42");
}

// The clock is declared above the pasteboard that is built on it. The slow owner comes last and so
// is destroyed first, while the pasteboard still exists.
class PipelineX11Test : public ::testing::Test {
protected:
    PipelineX11Test()
        : vault(std::make_shared<FileKeyStore>(dir.file("key"))), store(dir.file("history"), vault, date),
          pipeline(pasteboard, frontmost, settings, store, scanner, redactor, date) {
        settings.value = VimoSettings::defaults();
        frontmost.front = AppRef{"org.gnome.TextEditor", "Text Editor"};
        frontmost.recent = {*frontmost.front};
    }

    // Stands here and not in the constructor because a fatal assertion returns from its function,
    // which a constructor does not allow. When it fails, the test body is not run.
    void SetUp() override { ASSERT_TRUE(pasteboard.isConnected()); }

    // Waits for an outside owner to take the clipboard, then captures that change.
    CaptureOutcome captureNextChange(qint64 before) {
        // The caller must read the earlier count before it starts the owner; read later, it could
        // already include the change, and the wait would fail. The check is non-fatal because
        // ASSERT macros need a function that returns void.
        EXPECT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
        return pipeline.capture(pasteboard.changeCount());
    }

    struct SlowCapture {
        CaptureOutcome outcome;
        QList<QByteArray> unanswered; // each cost one read timeout on the manual clock
    };

    // Captures the change of an owner that leaves some requests unanswered. The owner stays until the next one takes
    // the clipboard and then ends by itself: killed while it owned it, it would count as a change of its own.
    SlowCapture captureFromSlowOwner(const QStringList& args) {
        const qint64 before = pasteboard.changeCount();
        auto next = startTestClient(args);
        EXPECT_EQ(next->readyLine, "ready");
        EXPECT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
        // Replacing the previous owner has to wait until the count has risen, which shows that the
        // new process holds the clipboard.
        slowOwner = std::move(next);
        SlowCapture result;
        // The capture runs inside this helper, which moves the manual clock past the reads the
        // owner leaves open and returns the targets concerned. Without that the capture would wait
        // on a clock that stands still.
        result.unanswered = runPastUnansweredReads(
            clock, kReadTimeout, *slowOwner, [&] { result.outcome = pipeline.capture(pasteboard.changeCount()); });
        return result;
    }

    QList<ClipItem> items() { return store.items(SearchQuery{}, 50); }

    TempDir dir;
    SystemDateProvider date;
    CryptoVault vault;
    HistoryStore store;
    ManualClock clock; // read timeouts pass only when a test moves it
    SystemPasteboard pasteboard{clock, SystemPasteboard::Options{kReadTimeout, 256 * 1024 * 1024}};
    FakeFrontmostApp frontmost;
    StaticSettings settings;
    SecretScanner scanner;
    Redactor redactor;
    CapturePipeline pipeline;
    std::unique_ptr<ClientProcess> slowOwner;
};

} // namespace

// The line break at the end tells the two forms apart: the title drops it and masks the token,
// while the stored data must equal the copied bytes. With no source marker on offer, the source is
// the frontmost app.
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
    // Concealed is an outcome kind of its own and carries no skip reason, hence the nullopt in the
    // first case.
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
    // Each owner stays until the next has taken the clipboard and ends by itself: killed while it owned it, it
    // would empty the clipboard, a change of its own.
    std::vector<std::unique_ptr<ClientProcess>> owners;
    for (const Case& c : cases) {
        // Read again for each case, so that the rise in the count belongs to this owner and not to
        // the one before.
        const qint64 before = pasteboard.changeCount();
        owners.push_back(startTestClient(c.args));
        const auto& owner = owners.back();
        ASSERT_EQ(owner->readyLine, "ready") << c.name;
        const CaptureOutcome outcome = captureNextChange(before);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.skipReason, c.reason) << c.name;
    }
    // Two of the owners offered readable text next to their marker, so an empty history shows that
    // the marker decided.
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(PipelineX11Test, SourceMarkerAndImageFromRealOwners) {
    const qint64 start = pasteboard.changeCount();
    auto notes =
        startTestClient({"own", "-t", "UTF8_STRING=shopping list", "-t", "org.nspasteboard.source=com.example.Notes"});
    ASSERT_EQ(notes->readyLine, "ready");
    ASSERT_EQ(captureNextChange(start).kind, CaptureOutcome::Kind::stored);
    ASSERT_EQ(items().size(), 1);
    // The marker wins over the frontmost app, which is the text editor here. It carries just the
    // identifier, yet the app name "Notes" is filled in as well.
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
    // The shopping list is still in the history, so the image comes first only if the newest item
    // leads the list.
    const ClipItem image = items().first();
    EXPECT_EQ(image.kind, ClipKind::image);
    EXPECT_EQ(image.title, QString::fromUtf8("Image \u00b7 64 \u00d7 40"));
    EXPECT_EQ(image.imageWidth, 64);
}

TEST_F(PipelineX11Test, OwnWritesAreNotCaptured) {
    // The count comes from the write itself, so there is no outside owner to wait for and the
    // change can be captured at once.
    const qint64 count = pasteboard.write({ClipRepresentation{PasteboardType::plainText(), "pasted by us", 0}},
                                          {PasteboardType::internalMarker()});
    EXPECT_EQ(pipeline.capture(count), CaptureOutcome::skipped(CaptureSkipReason::vimoWrite()));
    EXPECT_TRUE(items().isEmpty());
}

// A request that times out may cost its own flavour or marker but not the rest of the copy. Each
// owner leaves one request open, and what it does answer must still be stored.
TEST_F(PipelineX11Test, AnUnansweredFlavourOrMarkerDoesNotLoseTheCopy) {
    struct Case {
        const char* name;
        QStringList owner;
        QList<QByteArray> unanswered;
        ClipKind kind;
        QString uti;
    } cases[] = {
        {"image never answered",
         {"own", "-h", "image/png", "-t", "UTF8_STRING=first text"},
         {"image/png"},
         ClipKind::text,
         PasteboardType::plainText()},
        {"source marker never answered",
         {"own", "-h", "org.nspasteboard.source", "-t", "UTF8_STRING=second text"},
         {"org.nspasteboard.source"},
         ClipKind::text,
         PasteboardType::plainText()},
        {"source marker never answered, an image alone",
         {"own", "-h", "org.nspasteboard.source", "-x", QStringLiteral("image/png=") + kOnePixelPNGHex},
         {"org.nspasteboard.source"},
         ClipKind::image,
         PasteboardType::png()},
    };
    for (const Case& c : cases) {
        const SlowCapture capture = captureFromSlowOwner(c.owner);
        EXPECT_EQ(capture.unanswered, c.unanswered) << c.name;
        ASSERT_EQ(capture.outcome.kind, CaptureOutcome::Kind::stored) << c.name;
        const ClipItem& item = capture.outcome.upsert->item;
        EXPECT_EQ(item.kind, c.kind) << c.name;
        // Where the source marker stays silent, the item falls back to the frontmost app, just as
        // it does when no marker is offered.
        EXPECT_EQ(item.sourceBundleID, QString("org.gnome.TextEditor")) << c.name;
        const QList<ClipRepresentation> reps = store.representations(item.id);
        ASSERT_EQ(reps.size(), 1) << c.name;
        EXPECT_EQ(reps[0].uti, c.uti) << c.name;
    }
}

TEST_F(PipelineX11Test, AHungOwnerCostsAtMostTwoReadTimeouts) {
    // Six targets are offered and none is answered. Asking for them one after another would take 6
    // x 1.5 = 9 seconds, while the limit of two timeouts allows 3.
    const QStringList everything{"-h", "org.nspasteboard.source",
                                 "-h", "text/uri-list",
                                 "-h", "image/png",
                                 "-h", "text/html",
                                 "-h", "UTF8_STRING",
                                 "-h", "text/plain"};
    // An unread password hint already conceals the clip, so that case ends after one timeout. With
    // concealed clips kept, the text is wanted too and costs the second. Without a hint, the
    // source marker and the text time out, and the image and HTML are then not asked for.
    struct Case {
        const char* name;
        QStringList owner;
        bool keepConcealed;
        QList<QByteArray> unanswered;
        CaptureOutcome outcome;
    } cases[] = {
        {"answers nothing", {"hang"}, false, {"TARGETS"}, CaptureOutcome::skipped(CaptureSkipReason::noContent())},
        {"answers only TARGETS",
         QStringList{"own"} + everything,
         false,
         {"org.nspasteboard.source", "UTF8_STRING"},
         CaptureOutcome::skipped(CaptureSkipReason::noContent())},
        {"answers only TARGETS, with a password hint",
         QStringList{"own", "-h", "x-kde-passwordManagerHint"} + everything,
         false,
         {"x-kde-passwordManagerHint"},
         CaptureOutcome::concealed()},
        {"answers only TARGETS, with a password hint, concealed clips kept",
         QStringList{"own", "-h", "x-kde-passwordManagerHint"} + everything,
         true,
         {"x-kde-passwordManagerHint", "UTF8_STRING"},
         CaptureOutcome::concealed()},
    };
    for (const Case& c : cases) {
        // Changed between captures on the same pipeline, which therefore has to use the current
        // settings and not those it was built with.
        settings.value.keepConcealedItems = c.keepConcealed;
        const SlowCapture capture = captureFromSlowOwner(c.owner);
        EXPECT_EQ(capture.unanswered, c.unanswered) << c.name;
        EXPECT_EQ(capture.outcome, c.outcome) << c.name;
    }
    // Holds for the last case too: concealed clips are kept there, but no text arrived that could
    // be stored.
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(PipelineX11Test, APasswordHintThatCannotBeReadConceals) {
    int copy = 0;
    int kept = 0;
    for (const bool keep : {false, true}) {
        settings.value.keepConcealedItems = keep;
        for (const PasswordHintOwner& c : passwordHintOwners()) {
            const std::string name =
                c.name + std::string(keep ? ", concealed clips kept" : ", concealed clips dropped");
            // The running number makes each text unique across both rounds, so no copy can be
            // taken for a repeat of an earlier one and the final comparison with the kept count
            // holds.
            const QString text = QStringLiteral("vault entry %1").arg(++copy);
            const SlowCapture capture = captureFromSlowOwner(QStringList{"own", "-t", "UTF8_STRING=" + text} + c.hint);
            // Concealed copies end here in the first round. Owners whose hint does not conceal are
            // stored in both rounds, and concealed ones in the second, under a fixed title in
            // place of their text.
            if (c.concealed && !keep) {
                EXPECT_EQ(capture.outcome, CaptureOutcome::concealed()) << name;
                continue;
            }
            ASSERT_EQ(capture.outcome.kind, CaptureOutcome::Kind::stored) << name;
            ++kept;
            const ClipItem& item = capture.outcome.upsert->item;
            EXPECT_EQ(item.isSensitive, c.concealed) << name;
            EXPECT_EQ(item.title, c.concealed ? CapturePipeline::concealedTitle() : text) << name;
            EXPECT_EQ(item.secretKinds, c.concealed ? QList<QString>{"concealed"} : QList<QString>{}) << name;
            // Taking value(0) from an empty list gives a default entry, so a missing
            // representation shows up as a failed comparison and not as an access out of range.
            EXPECT_EQ(store.representations(item.id).value(0).data, text.toUtf8()) << name;
        }
    }
    EXPECT_EQ(items().size(), kept) << "a concealed copy was stored while concealed clips were not kept";
}

// The pasteboard reads a change before capture is called for it, so new copies can arrive while an
// old read hangs. The slow copy is change 1 after the start and the burst makes changes 2 to 6,
// and each must keep its own content.
TEST_F(PipelineX11Test, ABurstWhileASlowOwnerIsReadLosesNothingStillOfferedWhenRead) {
    const qint64 before = pasteboard.changeCount();
    auto slow = startTestClient({"own", "-t", "UTF8_STRING=the slow owner's copy", "-h", "text/x-moz-url"});
    ASSERT_EQ(slow->readyLine, "ready");
    // Its text is read; the reader now waits for the link flavour, which the owner never answers.
    QByteArray said;
    // The owner's own report proves that the link request has reached it and is being ignored.
    // Output can arrive in pieces, so it is collected across polls.
    ASSERT_TRUE(waitUntil([&] {
        said += slow->process->readAllStandardOutput();
        return said.contains("ignored text/x-moz-url");
    }));
    // Five copies in a row meanwhile, each offered until it has been read.
    auto burst = startTestClient({"burst", "burst copy", "5", "wait"});
    ASSERT_EQ(burst->readyLine, "ready");
    // All six changes must be counted before the clock moves, or the burst would not fall within
    // the hanging read.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() == before + 6; }));
    clock.advance(kReadTimeout); // the slow owner's last read gives up

    QList<ClipItem> stored;
    // Captures by past counts, although the clipboard has already moved on to the sixth change.
    // Each count has to yield what was read for it.
    for (qint64 count = before + 1; count <= before + 6; ++count) {
        const CaptureOutcome outcome = pipeline.capture(count);
        ASSERT_EQ(outcome.kind, CaptureOutcome::Kind::stored) << count - before;
        stored << outcome.upsert->item;
    }
    QStringList titles;
    for (const ClipItem& item : stored)
        titles << item.title;
    // Comparing the whole list catches a lost, doubled or swapped copy, which a count of stored
    // items would not.
    EXPECT_EQ(titles, QStringList({"the slow owner's copy", "burst copy 1", "burst copy 2", "burst copy 3",
                                   "burst copy 4", "burst copy 5"}));
    EXPECT_EQ(store.representations(stored[0].id).size(), 1) << "the unanswered link flavour is not kept";
}
