/*
 * Drives capture from a clipboard change to a stored clip and a prepared paste, with fakes for
 * clipboard, history, access, idle time and clock. The fixture gives the coordinator and the paste
 * engine beside it the same clipboard, cache, settings and frontmost application, so one change in
 * a test reaches both. Tests mostly set the pasteboard, call poll() to move the manual clock by
 * one interval, then read the store's counters and the cache entry for the current change count.
 * Waits run the Qt event loop until a condition holds, because handling ends in queued
 * continuations.
 */
#include "Engine/Capture/CaptureCoordinator.h"
#include "Fakes/MemoryPasteboard.h"
#include "Fakes/PasteFakes.h"
#include "Models/PasteboardType.h"
#include "Support/ManualClock.h"
#include "Support/Paste/PasteRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// Stores clips by content hash and hands their flavours back.
class ClipStore final : public NullHistoryStore {
public:
    // Content hash to id. Nothing is ever removed, so size() + 1 gives the next free id: 1 for the
    // first clip, 2 for the second.
    QHash<QString, qint64> ids;
    QHash<qint64, QList<ClipRepresentation>> reps;
    int upserts = 0;
    QStringList titles; // of every upsert, in order
    // A known hash keeps its id and reports bumped, a new one gets the next id and reports
    // inserted. Both count as an upsert and add a title, so the tests can tell a change handled
    // twice from one handled once even when the content is the same.
    UpsertOutcome upsert(const NewClip& clip, Date now, double) override {
        ++upserts;
        titles.append(clip.title);
        ClipItem item;
        item.contentHash = clip.contentHash;
        item.kind = clip.kind;
        item.isSensitive = clip.isSensitive;
        item.secretKinds = clip.secretKinds;
        item.sourceBundleID = clip.sourceBundleID;
        item.lastCopiedAt = now;
        const bool known = ids.contains(clip.contentHash);
        item.id = known ? ids.value(clip.contentHash) : ids.size() + 1;
        ids.insert(clip.contentHash, item.id);
        reps.insert(item.id, clip.representations);
        return known ? UpsertOutcome::bumped(item) : UpsertOutcome::inserted(item);
    }
    // An unknown id gives an empty list, not an error.
    QList<ClipRepresentation> representations(qint64 id) override { return reps.value(id); }
};

class NoSecrets final : public SecretScanning {
public:
    QList<SecretMatch> scan(const QString&, bool) const override { return {}; }
    std::optional<QList<SecretMatch>> scanWholeText(const QString&, bool) const override {
        return QList<SecretMatch>{};
    }
};
class Unchanged final : public Redacting {
public:
    QString redact(const QString& t, const QList<SecretMatch>&) const override { return t; }
    QString mask(const QString& t, const QList<SecretMatch>&) const override { return t; }
};

// Cleans by upper-casing, so a cleaned entry is easy to see.
class UpperCasingPreparer final : public PastePreparing {
public:
    // Runs at the start of each prepare() while set, which lets a test slip an event into the
    // middle of a preparation.
    std::function<void()> onPrepare;
    PreparedPaste prepare(const ClipItem&, const QList<ClipRepresentation>& reps, PasteMode,
                          const PasteContext& ctx) const override {
        if (onPrepare)
            onPrepare();
        // Works on a copy and changes the plain-text flavour alone; comparing the copy with the
        // input afterwards tells whether cleaning did anything. Text already in upper case
        // therefore counts as unchanged.
        QList<ClipRepresentation> out = reps;
        for (auto& r : out)
            if (r.uti == PasteboardType::plainText())
                r.data = r.data.toUpper();
        // The last value is true only if the bytes changed and removeChatTimestamps is on. The
        // settings tests below turn that switch off to get a preparation without cleaned flavours.
        return PreparedPaste{out, false, 0, out != reps && ctx.settings.removeChatTimestamps};
    }
    PreparedPaste prepareMerged(const QList<ItemWithRepresentations>&, MultiPasteMode,
                                const PasteContext&) const override {
        return {};
    }
};

class Privacy final : public PasteboardPrivacyChecking {
public:
    PasteboardAccessState state = PasteboardAccessState::allowed;
    PasteboardAccessState access() const override { return state; }
};

// Idle since the last input on the test's clock, as the X server counts it; each question is counted.
class Idle final : public IdleTimeProviding {
public:
    // Starts with the input at the present moment, so the idle time begins at 0 and grows only as
    // the test advances the clock. The clock is held by reference and must outlive this object.
    explicit Idle(const Clock& clock) : clock_(clock), lastInput(clock.now()) {}
    double secondsSinceLastInput() const override {
        ++questions;
        return clock_.now() - lastInput;
    }
    void input() { lastInput = clock_.now(); }

    const Clock& clock_;
    double lastInput;
    // Mutable because the question is asked through a const method.
    mutable int questions = 0;
};

class NoRecognition final : public TextRecognizing {
public:
    std::optional<QString> recognizeText(const QByteArray&, const std::function<bool()>&) override {
        return std::nullopt;
    }
};

class SystemDates final : public DateProviding {
public:
    // A fixed wall-clock date, independent of the ManualClock that drives the polls.
    Date now() const override { return Date{1'700'000'000}; }
};

// The order of the members matters: each is built from references to those above it, and
// destruction runs in reverse, so the coordinator goes first while everything it refers to still
// exists.
struct CoordinatorFixture : ::testing::Test {
    MemoryPasteboard pasteboard;
    ClipStore history;
    UpperCasingPreparer preparer;
    Poster poster;
    ManualClock clock;
    // The paste engine beside capture, sharing its clipboard, preparation cache, settings and frontmost application.
    PasteRig paste{{pasteboard, poster, clock, {}, {}, &preparer}};
    // These references point into the paste rig and so have to be declared after it. They make the
    // coordinator and the paste service share one object each, not equal copies.
    ClipboardPreparationCache& cache = paste.cache;
    Frontmost& frontmost = paste.frontmost;
    StaticSettings& settings = paste.settings;
    RepresentationStore& pasteHistory = paste.history; // the paste service reads what the stack serves from here
    PasteService& service = paste.service;
    Privacy privacy;
    Idle idle{clock};
    NoSecrets scanner;
    Unchanged redactor;
    SystemDates dates;
    NoRecognition recognizer;
    CapturePipeline pipeline{pasteboard, frontmost, settings, history, scanner, redactor, dates};
    // The last argument drops every function it is given, so no work handed to it ever runs in
    // these tests.
    OCRIndexer ocr{history, recognizer, idle, settings, clock, [](std::function<void()>) {}};
    // The last argument runs the function it is given at once, on the calling thread.
    CaptureCoordinator coordinator{pasteboard,
                                   pipeline,
                                   history,
                                   cache,
                                   preparer,
                                   service,
                                   settings,
                                   frontmost,
                                   privacy,
                                   idle,
                                   &ocr,
                                   clock,
                                   [](std::function<void()> f) { f(); }};

    // Lets the capture worker and the queued continuations finish; waits for a condition, not for a time.
    void pumpUntil(const std::function<bool()>& done) {
        // Measures real time, as the manual clock stands still here. After ten seconds the loop
        // gives up without failing the test, so the expectations after a wait still have to check
        // the result.
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // One poll after a copy: the watcher sees the new count and the whole handling runs.
    void poll() {
        const int before = handled;
        // A quarter of a second is the fast interval, so this makes exactly the next poll due as
        // long as the scheduler has not slowed down.
        clock.advance(0.25);
        pumpUntil([&] { return clock.pendingCount() > 0; }); // the next poll is scheduled once handling is done
        (void)before;
    }
    int handled = 0;
    // The watcher starts before the test body, so a copy made in the test is a change after the
    // start.
    void SetUp() override { coordinator.watcher().start(); }
};

} // namespace

// Both limits belong to the slower side: 59.9 seconds idle still polls every 0.25, 60 already
// every 1.0, and 600 every 2.0. The fast and relaxed modes ignore the idle time.
TEST(AdaptivePollSchedulerTest, IntervalFollowsModeAndIdleTime) {
    struct Case {
        PollingMode mode;
        double idle;
        double interval;
    };
    const QList<Case> cases{{PollingMode::adaptive, 0, 0.25},  {PollingMode::adaptive, 59.9, 0.25},
                            {PollingMode::adaptive, 60, 1.0},  {PollingMode::adaptive, 599, 1.0},
                            {PollingMode::adaptive, 600, 2.0}, {PollingMode::fast, 100000, 0.25},
                            {PollingMode::relaxed, 0, 1.0},    {PollingMode::relaxed, 100000, 1.0}};
    for (const Case& c : cases)
        EXPECT_EQ(AdaptivePollScheduler::interval(c.mode, c.idle), c.interval) << int(c.mode) << " " << c.idle;
}

TEST_F(CoordinatorFixture, ACopyIsStoredAndItsCleanedFlavoursPrepared) {
    pasteboard.setText("hello");
    poll();
    EXPECT_EQ(history.upserts, 1);
    // Entries are keyed by the pasteboard's change count, so this lookup also proves that the
    // preparation was filed under the copy just made.
    const auto entry = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->cleanedFlavours);
    EXPECT_EQ(entry->cleanedFlavours->first().data, QByteArray("HELLO"));
    // Five bytes for "hello".
    EXPECT_EQ(entry->byteSize, 5);
    EXPECT_EQ(coordinator.status(), CaptureStatus::running);
}

TEST_F(CoordinatorFixture, UnsafeTypesGetNoCleanedFlavours) {
    // The text alone would have been cleaned as in the test above; the image beside it is what
    // prevents that. The entry itself is still made.
    pasteboard.setFromOutside({{"public.utf8-plain-text", QByteArray("hello")}, {"public.png", QByteArray("PNG")}});
    poll();
    const auto entry = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->cleanedFlavours);
}

TEST_F(CoordinatorFixture, NothingIsCapturedWithoutAccessNotEvenLater) {
    QList<PasteboardAccessState> published;
    QObject::connect(&coordinator, &CaptureCoordinator::pasteboardAccessChanged,
                     [&](PasteboardAccessState s) { published << s; });
    privacy.state = PasteboardAccessState::denied;
    pasteboard.setText("one");
    poll();
    // Access comes back while "one" is still on the clipboard. Its change was already passed over
    // when access was denied, so further polls must not pick it up; only the next copy is stored.
    privacy.state = PasteboardAccessState::allowed;
    clock.advance(1);
    pumpUntil([] { return true; });
    EXPECT_EQ(history.upserts, 0);
    // The watcher has published the denial once, and nothing more while the clipboard stayed the
    // same.
    EXPECT_EQ(published, QList<PasteboardAccessState>({PasteboardAccessState::denied}));
    pasteboard.setText("two");
    poll();
    EXPECT_EQ(history.upserts, 1);
}

TEST_F(CoordinatorFixture, CopiesWhilePausedAreNeverCaptured) {
    coordinator.setPausedByUser(true);
    EXPECT_EQ(coordinator.status(), CaptureStatus::pausedUser);
    for (const char* t : {"a", "b", "c"}) {
        pasteboard.setText(t);
        poll();
    }
    coordinator.setPausedByUser(false);
    // "c" is still on the clipboard when capture resumes. This poll shows that resuming does not
    // reach back for it.
    poll();
    EXPECT_EQ(history.upserts, 0);
    pasteboard.setText("d");
    poll();
    EXPECT_EQ(history.upserts, 1);
    EXPECT_EQ(coordinator.status(), CaptureStatus::running);
}

TEST_F(CoordinatorFixture, ANewCopyEndsTheStackButOurOwnWritesDoNot) {
    // The paste service reads from the rig's own store, not from the one capture writes to, so the
    // two stacked clips have to be put here.
    pasteHistory.reps[1] = text("A");
    pasteHistory.reps[2] = text("B");
    pasteboard.setText("before");
    poll();
    service.pasteMultiple({clip(1), clip(2)}, MultiPasteMode::stack, [](PasteOutcome) {});
    poll(); // the stack's own write carries our marker
    EXPECT_TRUE(service.isStackArmed());
    pasteboard.setText("a new copy");
    poll();
    EXPECT_FALSE(service.isStackArmed());
    // Ending the stack must leave the user's new copy in place and not write another stacked clip
    // over it.
    EXPECT_EQ(pasteboard.text(), QByteArray("a new copy"));
}

TEST_F(CoordinatorFixture, ConcealedClipboardGetsTheConcealedMarkerEntry) {
    // Set before the copy, because the entry is expected to name the application that was in
    // front.
    frontmost.app = AppRef{"org.example.vault", "Vault"};
    pasteboard.setFromOutside({{"public.utf8-plain-text", QByteArray("p4ss")}, {PasteboardType::concealed(), {}}});
    poll();
    EXPECT_EQ(history.upserts, 0);
    const auto entry = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->redactedFlavours->first().data, QByteArray("[REDACTED:concealed]"));
    EXPECT_EQ(entry->sourceBundleID, QString("org.example.vault"));
    // The size is 0 although four bytes were on the clipboard, so the entry does not give away the
    // length of the concealed text.
    EXPECT_EQ(entry->byteSize, 0);
}

TEST_F(CoordinatorFixture, OneRecognitionScheduleForABurstOfImages) {
    for (int i = 0; i < 5; ++i) {
        // The number at the end makes each image different content with its own hash. All five are
        // stored while recognition stays scheduled throughout.
        pasteboard.setFromOutside({{"public.png", QByteArray("PNG") + QByteArray::number(i)}});
        poll();
        EXPECT_TRUE(coordinator.isRecognitionScheduled());
    }
    EXPECT_EQ(history.upserts, 5);
}

TEST_F(CoordinatorFixture, SettingsChangePreparesTheCurrentClipAgain) {
    pasteboard.setText("hello");
    poll();
    ASSERT_TRUE(cache.entry(pasteboard.changeCount())->cleanedFlavours);
    settings.value.removeChatTimestamps = false; // the test preparer cleans only with this switch on
    // The coordinator has to be told: the line above changes the shared value without any signal.
    coordinator.settingsDidChange();
    // The wait ends as soon as there is an entry, so it only works because the change of settings
    // drops the old one first. Otherwise the cleaned entry from the first poll would still be
    // found here.
    pumpUntil([&] { return cache.entry(pasteboard.changeCount()).has_value(); });
    const auto entry = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->cleanedFlavours);
}

TEST_F(CoordinatorFixture, APreparationBegunUnderOldSettingsNeverLands) {
    pasteboard.setText("key");
    // A settings change arrives while the capture's own preparation is under way.
    preparer.onPrepare = [&] {
        preparer.onPrepare = nullptr;
        settings.value.removeChatTimestamps = false;
        // With the default connection type the call is queued to the coordinator's thread when
        // prepare() runs on another one, so the settings change is handled there and not inside
        // the preparation.
        QMetaObject::invokeMethod(&coordinator, [&] { coordinator.settingsDidChange(); });
    };
    poll();
    pumpUntil([&] { return cache.entry(pasteboard.changeCount()).has_value(); });
    const auto entry = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->cleanedFlavours); // the newer preparation's result, not the stale one
}

TEST_F(CoordinatorFixture, AChangeIsTakenOnceWhetherItsEventOrThePollComesFirst) {
    pasteboard.quietChanges = true; // the test says when the event arrives
    for (const bool eventFirst : {true, false}) {
        // Taken anew in each round, since the store keeps counting: the first round goes from 0 to
        // 1, the second from 1 to 2.
        const int before = history.upserts;
        pasteboard.setText(eventFirst ? QStringLiteral("event first") : QStringLiteral("poll first"));
        if (eventFirst) {
            pasteboard.tellObserver();
            // The upsert alone is not enough to wait for. The next poll must be armed as well, or
            // the poll() below would advance a clock with nothing due.
            pumpUntil([&] { return history.upserts > before && clock.pendingCount() > 0; });
            EXPECT_EQ(history.upserts, before + 1) << "captured without waiting for the poll";
            poll();
        } else {
            poll();
            EXPECT_EQ(history.upserts, before + 1);
            pasteboard.tellObserver();
            pumpUntil([&] { return clock.pendingCount() > 0; });
        }
        EXPECT_EQ(history.upserts, before + 1) << (eventFirst ? "event first" : "poll first");
    }
}

TEST_F(CoordinatorFixture, ThePollRestsWhileEveryChangeIsAnnouncedAndResumesWhenThatStops) {
    pasteboard.announces = true;
    pasteboard.tellObserver(); // the watcher looks once more, and arms no poll
    // Starting the watcher armed a poll, so the count has to fall back to 0 before the test can
    // claim that polling rests.
    pumpUntil([&] { return clock.pendingCount() == 0; });
    EXPECT_EQ(clock.pendingCount(), 0);
    pasteboard.setText("announced");
    // poll() cannot be used here: it waits for a newly armed poll, and none is to come while
    // changes are announced.
    pumpUntil([&] { return history.upserts == 1 && pipeline.lastCapture(); });
    for (int i = 0; i < 5; ++i) // the queued completion of the handling, which would arm the next poll
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(history.titles, QStringList({"announced"}));
    EXPECT_EQ(clock.pendingCount(), 0) << "no poll after a change either";
    // The pasteboard says it no longer announces (its connection broke): the poll takes up its usual interval and
    // finds a change no one told of.
    pasteboard.announces = false;
    pasteboard.tellObserver();
    pumpUntil([&] { return clock.pendingCount() > 0; });
    EXPECT_EQ(clock.nextDelay(), 0.25);
    // From here the pasteboard makes no event for a change, so only the poll can find the next
    // copy.
    pasteboard.quietChanges = true;
    pasteboard.setText("found by the poll");
    poll();
    EXPECT_EQ(history.titles, QStringList({"announced", "found by the poll"}));
}

TEST_F(CoordinatorFixture, EveryCopyBetweenTwoPollsIsCapturedInOrder) {
    pasteboard.keepsChanges = true;
    pasteboard.quietChanges = true; // no events: the poll alone finds them, each as it was read when made
    for (const char* t : {"one", "two", "three"})
        pasteboard.setText(t);
    poll();
    // All three changes are handled from one poll. Waiting for the third upsert keeps the title
    // check from running after the first or second.
    pumpUntil([&] { return history.upserts == 3 && clock.pendingCount() > 0; });
    EXPECT_EQ(history.titles, QStringList({"one", "two", "three"}));
}

TEST_F(CoordinatorFixture, PauseAndIgnoredApplicationsHoldPerChange) {
    pasteboard.keepsChanges = true;
    pasteboard.quietChanges = true; // all are handled together, after the user has already moved on
    settings.value.ignoredApps = {AppRef{"org.keepassxc.keepassxc", "KeePassXC"}};
    // The application in front is switched between the copies, before any of them is handled. The
    // check on ignored applications must use the one at the time of each copy, since by the time
    // of the poll the editor is in front for all.
    frontmost.app = settings.value.ignoredApps[0];
    pasteboard.setText("copied in the password manager");
    frontmost.app = AppRef{"org.gnome.TextEditor", "Text Editor"};
    pasteboard.setText("copied in the editor");
    pipeline.setUserPaused(true); // paused and resumed in the pipeline only: the watcher still hands it on
    pasteboard.setText("copied while paused");
    pipeline.setUserPaused(false);
    pasteboard.setText("copied after the pause");
    poll();
    pumpUntil([&] { return history.upserts == 2 && clock.pendingCount() > 0; });
    EXPECT_EQ(history.titles, QStringList({"copied in the editor", "copied after the pause"}));
}

TEST_F(CoordinatorFixture, TheIdleTimeIsAskedOnlyWhenTheIntervalMayChange) {
    // Advances by one armed delay at a time, so each poll runs and can choose the next delay. At
    // 0.25 the first 59 seconds take 236 steps, while one large step could skip over the change of
    // interval.
    auto pollFor = [&](double seconds) {
        for (double t = 0; t < seconds; t += clock.nextDelay())
            clock.advance(clock.nextDelay());
    };
    const int atStart = idle.questions;
    // After 59 seconds without input the limit of 60 cannot have been reached, whatever the user
    // did, so asking would be wasted.
    pollFor(59);
    EXPECT_EQ(idle.questions, atStart) << "no question while the user cannot yet have been idle for a minute";
    EXPECT_EQ(clock.nextDelay(), 0.25);
    pollFor(3);
    EXPECT_EQ(clock.nextDelay(), 1.0);
    const int slow = idle.questions;
    EXPECT_GT(slow, atStart);
    pollFor(10);
    EXPECT_LE(idle.questions - slow, 11) << "once a poll while slow";
    idle.input();
    // The first step still takes the slow second and there finds the user active again; the other
    // three take 0.25 each. The idle time is then 1.75 seconds, and 50 more stay under the minute,
    // so the last check expects no further question.
    pollFor(1);
    EXPECT_EQ(clock.nextDelay(), 0.25) << "back to fast at the first input";
    const int active = idle.questions;
    pollFor(50);
    EXPECT_EQ(idle.questions, active);
}
