/*
 * Sends key presses to the paste interceptor and checks whether each is passed or swallowed and
 * what the clipboard holds then and later. A test fills the clipboard, often stores a prepared
 * entry under its change count, names the application in front and calls handle. A swallowed press
 * may put a redacted or cleaned version on the clipboard for a while. The interceptor's own Ctrl+V
 * goes out through the Qt event loop, so a test must process events to see it, and restores and
 * stack advances need the manual clock.
 */
#include "Engine/Paste/PasteInterceptor.h"
#include "Fakes/MemoryPasteboard.h"
#include "Fakes/PasteFakes.h"
#include "Models/PasteboardType.h"
#include "Support/ManualClock.h"
#include "Support/Paste/PasteRig.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

constexpr qint64 kV = 55; // the X keycode of V on the test layout

// Process ID 0 stands for the keyboard. The user data keeps its default, so the press is not taken
// for one of the interceptor's own.
InterceptedKeyEvent ctrlV(qint64 pid = 0) {
    InterceptedKeyEvent e;
    e.keyCode = kV;
    e.flags = EventFlags::command;
    e.characters = QStringLiteral("v");
    e.sourceProcessID = pid;
    e.grabbed = true;
    return e;
}

InterceptedKeyEvent otherKey() {
    InterceptedKeyEvent e;
    e.keyCode = 38;
    e.characters = QStringLiteral("a");
    return e;
}

// A clipboard whose next look takes `stall` seconds on the test's clock: a slow owner or a busy GUI thread makes
// the decision late in the same way.
class StallingPasteboard final : public MemoryPasteboard {
public:
    ManualClock* clock = nullptr;
    // Mutable because the look that uses it up is const.
    mutable double stall = 0;
    qint64 changeCount() const override {
        // The stall is cleared before the clock moves, because timers that fire during the advance
        // may look at the clipboard again and would otherwise stall too. Each value set by a test
        // is thus spent on one look.
        if (stall > 0 && clock)
            clock->advance(std::exchange(stall, 0));
        return MemoryPasteboard::changeCount();
    }
};

// The grab as the interceptor sees it: only the hold it was told is of interest.
class RecordingTap final : public KeyEventTapping {
public:
    // Empty until the interceptor says something, which lets a test tell "told false" from "not
    // told".
    std::optional<bool> hold;
    bool running = false;
    bool start() override { return running = true; }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    void setHoldOnTimeout(bool on) override { hold = on; }
};

// The clipboard, the paste keystroke and the clock the rig is built on (a base, so they exist before it).
struct InterceptorEdges {
    StallingPasteboard pasteboard;
    Poster poster;
    ManualClock clock;
};

struct InterceptorFixture : ::testing::Test, InterceptorEdges, PasteRig {
    // The last argument supplies the key code of V, which decides when an event carries no
    // characters.
    InterceptorFixture() : PasteRig({pasteboard, poster, clock, {}, [] { return kV; }}) {}

    const AppRef chat{"org.example.chat", "Chat"};
    const AppRef editor{"org.example.editor", "Editor"};

    void SetUp() override {
        pasteboard.clock = &clock;
        // Replaces the default list, so the chat is protected and the editor is not.
        settings.value.protectedApps = {chat};
    }

    // The user's secret on the clipboard, prepared by capture.
    void secretOnClipboard() {
        pasteboard.setText("key SECRET");
        ClipboardPreparationCache::Entry e;
        // Read after the text is set, because an entry is found only under the change count of the
        // clipboard it describes.
        e.changeCount = pasteboard.changeCount();
        e.isSensitive = true;
        e.redactedFlavours = QList<ClipRepresentation>{{"public.utf8-plain-text", "key [REDACTED:token]", 0}};
        e.redactedCount = 1;
        e.byteSize = 10;
        cache.store(e);
    }
    // The default source is neither the chat nor the editor, so pasting into those does not count
    // as going back to the source. The size is passed in and not measured, which lets a test try
    // the limit without a large clip.
    void cleanableOnClipboard(qint64 byteSize = 20, std::optional<QString> source = QString("org.example.chat2")) {
        pasteboard.setText("see https://x.test/?utm_source=a");
        ClipboardPreparationCache::Entry e;
        e.changeCount = pasteboard.changeCount();
        e.cleanedFlavours = QList<ClipRepresentation>{{"public.utf8-plain-text", "see https://x.test/", 0}};
        e.sourceBundleID = source;
        e.byteSize = byteSize;
        cache.store(e);
    }
};

} // namespace

TEST_F(InterceptorFixture, RecognisesCtrlVByItsModifiersAndCharacters) {
    struct Case {
        const char* name;
        quint64 flags;
        std::optional<QString> characters;
        qint64 keyCode;
        bool isCommandV;
    };
    // Characters, when present, outweigh the key code: "c" on the V key is no paste. The key code
    // decides only when they are absent. Shift or Alt rules a paste out, while caps lock is
    // ignored.
    const QList<Case> cases{
        {"ctrl v", EventFlags::command, "v", kV, true},
        {"upper case characters", EventFlags::command, "V", kV, true},
        {"caps lock does not matter", EventFlags::command | EventFlags::alphaShift, "v", kV, true},
        {"shift held", EventFlags::command | EventFlags::shift, "v", kV, false},
        {"alt held", EventFlags::command | EventFlags::option, "v", kV, false},
        {"no modifier", 0, "v", kV, false},
        {"no characters, V key", EventFlags::command, std::nullopt, kV, true},
        {"no characters, other key", EventFlags::command, std::nullopt, 54, false},
        {"other character", EventFlags::command, "c", kV, false},
    };
    for (const Case& c : cases) {
        InterceptedKeyEvent e = ctrlV();
        e.flags = c.flags;
        e.characters = c.characters;
        e.keyCode = c.keyCode;
        EXPECT_EQ(interceptor.isCommandV(e), c.isCommandV) << c.name;
    }
}

TEST_F(InterceptorFixture, SecretIntoProtectedAppIsSwappedAndPutBackAfterTwoSeconds) {
    secretOnClipboard();
    // Kept to show later that the entry has left its old change count: the restore writes the
    // clipboard anew, which gives it another one.
    const qint64 original = pasteboard.changeCount();
    frontmost.app = chat;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    EXPECT_EQ(pasteboard.text(), QByteArray("key [REDACTED:token]"));
    EXPECT_TRUE(pasteboard.types().contains(PasteboardType::transient()));
    EXPECT_EQ(poster.posts, 0); // our own Ctrl+V waits until the tap has let go of the user's press
    // Our own Ctrl+V is queued on the event loop and is sent here.
    QCoreApplication::processEvents();
    EXPECT_EQ(poster.posts, 1);
    EXPECT_EQ(redactions, QList<qint64>({1}));
    // Together with the next step this brackets the restore: still pending at 1.99 seconds, done
    // at 2.
    clock.advance(1.99);
    EXPECT_TRUE(interceptor.hasPendingSwap());
    clock.advance(0.01);
    EXPECT_FALSE(interceptor.hasPendingSwap());
    EXPECT_EQ(pasteboard.text(), QByteArray("key SECRET"));
    EXPECT_FALSE(cache.entry(original));
    EXPECT_TRUE(cache.entry(pasteboard.changeCount())); // the restored clipboard keeps its prepared flavours
}

TEST_F(InterceptorFixture, OwnPostedKeysPassWithoutTouchingAPendingSwap) {
    secretOnClipboard();
    frontmost.app = chat;
    interceptor.handle(ctrlV());
    // A swap is kept for at least 0.25 seconds. At 0.3 an ordinary key would bring the original
    // back at once, so only the marker set below explains why the swap stays.
    clock.advance(0.3);
    InterceptedKeyEvent own = ctrlV();
    own.userData = kOwnEventMarker;
    EXPECT_EQ(interceptor.handle(own), PasteInterceptor::Result::pass);
    EXPECT_TRUE(interceptor.hasPendingSwap());
}

TEST_F(InterceptorFixture, AKeyInsideTheMinimumTimeRestoresAtTheMinimum) {
    secretOnClipboard();
    frontmost.app = chat;
    interceptor.handle(ctrlV());
    clock.advance(0.1);
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::pass); // pastes the swapped clip again
    EXPECT_TRUE(interceptor.hasPendingSwap());
    // The key at 0.1 asked for a restore that had to wait. Another 0.15 seconds make 0.25, long
    // before the usual 2.
    clock.advance(0.15);
    EXPECT_FALSE(interceptor.hasPendingSwap());
    EXPECT_EQ(pasteboard.text(), QByteArray("key SECRET"));
}

TEST_F(InterceptorFixture, ALaterKeyRestoresBeforeItsOwnDecision) {
    secretOnClipboard();
    frontmost.app = chat;
    interceptor.handle(ctrlV());
    clock.advance(1.0);
    // The restore comes first, so this Ctrl+V finds the restored clipboard's entry and is swapped again.
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    // One report for each swap, so the second press was redacted afresh and did not just paste the
    // first swap again.
    EXPECT_EQ(redactions.size(), 2);
    // This key comes right after the second swap, so its restore waits out the minimum of 0.25
    // seconds.
    interceptor.handle(otherKey());
    clock.advance(0.25);
    EXPECT_EQ(pasteboard.text(), QByteArray("key SECRET"));
}

TEST_F(InterceptorFixture, AClipboardChangedDuringTheSwapIsLeftAlone) {
    history.reps[1] = text("A");
    history.reps[2] = text("B");
    // Starts a stack so the test can also watch its progress. The secret set next takes the place
    // of the clip the stack put on the clipboard.
    service.pasteMultiple({clip(1), clip(2)}, MultiPasteMode::stack, [](PasteOutcome) {});
    secretOnClipboard();
    frontmost.app = chat;
    interceptor.handle(ctrlV());
    // Changes the clipboard while the swap is pending. Writing the old secret back now would
    // destroy newer content.
    pasteboard.setText("the app wrote this");
    // Three seconds are past the 2 second restore, so it had its chance to run.
    clock.advance(3);
    EXPECT_EQ(pasteboard.text(), QByteArray("the app wrote this"));
    EXPECT_EQ(service.stackProgress(), (PasteStackProgress{1, 2})); // no advance either
}

TEST_F(InterceptorFixture, StackAdvancesOnlyAfterTheRedactedSwapIsRestored) {
    history.reps[1] = text("A");
    history.reps[2] = text("B");
    service.pasteMultiple({clip(1), clip(2)}, MultiPasteMode::stack, [](PasteOutcome) {});
    // The stack's first clip is a secret that capture prepared.
    ClipboardPreparationCache::Entry e;
    // The stack has already put "A" on the clipboard, so this entry describes that clip.
    e.changeCount = pasteboard.changeCount();
    e.isSensitive = true;
    e.redactedFlavours = QList<ClipRepresentation>{{"public.utf8-plain-text", "[R]", 0}};
    e.redactedCount = 1;
    cache.store(e);
    frontmost.app = chat;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    // At 1.9 seconds the redacted clip is still on the clipboard and the stack must stay at the
    // first of two.
    clock.advance(1.9);
    EXPECT_EQ(service.stackProgress(), (PasteStackProgress{1, 2}));
    // At 2 seconds the first clip is restored and then the stack moves on, so the clipboard ends
    // with "B" and not with the restored "A".
    clock.advance(0.1);
    EXPECT_EQ(service.stackProgress(), (PasteStackProgress{2, 2}));
    EXPECT_EQ(pasteboard.text(), QByteArray("B"));
}

TEST_F(InterceptorFixture, StackAdvancesOncePerCtrlVAndNeverOnKeyRepeat) {
    for (qint64 id : {1, 2, 3})
        history.reps[id] = text(QByteArray::number(id).constData());
    service.pasteMultiple({clip(1), clip(2), clip(3)}, MultiPasteMode::stack, [](PasteOutcome) {});
    frontmost.app = editor;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::pass);
    InterceptedKeyEvent repeat = ctrlV();
    // A held key sends repeats, which would otherwise run through the stack.
    repeat.isRepeat = true;
    interceptor.handle(repeat);
    interceptor.handle(ctrlV()); // a quick second press inside the delay
    // Long enough for the advance started by the first press. The three presses together move the
    // stack from "1" to "2".
    clock.advance(0.15);
    EXPECT_EQ(pasteboard.text(), QByteArray("2")); // one advance: the second clip is not skipped
    // Another second shows that no further advance was queued behind the first.
    clock.advance(1);
    EXPECT_EQ(pasteboard.text(), QByteArray("2"));
}

TEST_F(InterceptorFixture, CleanedSwapFollowsTheSettingSourceAndSize) {
    struct Case {
        const char* name;
        bool setting;
        std::optional<AppRef> front;
        qint64 byteSize;
        PasteInterceptor::Result result;
    };
    // The size limit is inclusive: 20971520 bytes, which is 20 times 1024 times 1024, is still
    // cleaned, and one byte more passes as it is.
    const QList<Case> cases{
        {"another app", true, AppRef{"org.example.editor", "Editor"}, 20, PasteInterceptor::Result::swallow},
        {"back into its source", true, AppRef{"org.example.chat2", "Chat 2"}, 20, PasteInterceptor::Result::pass},
        {"setting off", false, AppRef{"org.example.editor", "Editor"}, 20, PasteInterceptor::Result::pass},
        {"exactly the limit", true, AppRef{"org.example.editor", "Editor"}, 20971520,
         PasteInterceptor::Result::swallow},
        {"over the limit", true, AppRef{"org.example.editor", "Editor"}, 20971521, PasteInterceptor::Result::pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the swap a previous case may have left pending, so it cannot affect this one.
        interceptor.restorePendingClipboard();
        settings.value.cleanOnSystemPaste = c.setting;
        frontmost.app = c.front;
        cleanableOnClipboard(c.byteSize);
        EXPECT_EQ(interceptor.handle(ctrlV()), c.result);
        if (c.result == PasteInterceptor::Result::swallow)
            EXPECT_EQ(pasteboard.text(), QByteArray("see https://x.test/"));
    }
    // Cleaning swaps the clipboard in the same way but is not reported as a redaction.
    EXPECT_TRUE(redactions.isEmpty());
}

TEST_F(InterceptorFixture, ApplicationsAreKnownByEveryIdentifierOfTheirBuilds) {
    // Default lists name applications by preset identifier; the frontmost tracker reports desktop ids.
    settings.value = VimoSettings{};
    // The settings were just reset, which drops the fixture's own list, so the secret below is
    // caught through the default one.
    settings.value.cleanOnSystemPaste = true;
    secretOnClipboard();
    frontmost.app = AppRef{"slack", "Slack"};
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    EXPECT_EQ(pasteboard.text(), QByteArray("key [REDACTED:token]"));
    EXPECT_EQ(redactions, QList<qint64>({1}));
    interceptor.restorePendingClipboard();

    // A clip cleaned for pasting elsewhere goes back into its own application as it was copied.
    const struct {
        // The first two rows name one application by two different identifiers and must count as a
        // return to the source. The third goes into another application and is cleaned.
        const char* source;
        const char* front;
        PasteInterceptor::Result result;
    } cases[] = {
        {"com.tinyspeck.slackmacgap", "slack", PasteInterceptor::Result::pass},
        {"slack", "com.slack.Slack", PasteInterceptor::Result::pass},
        {"com.tinyspeck.slackmacgap", "discord", PasteInterceptor::Result::swallow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " into " + c.front);
        interceptor.restorePendingClipboard();
        frontmost.app = AppRef{c.front, "App"};
        cleanableOnClipboard(20, QString(c.source));
        EXPECT_EQ(interceptor.handle(ctrlV()), c.result);
    }
}

TEST_F(InterceptorFixture, SecureInputPassesEverything) {
    secretOnClipboard();
    frontmost.app = chat;
    // Outweighs both the protected application and the prepared secret: the press passes and the
    // clipboard stays as it was.
    secureInput.on = true;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::pass);
    EXPECT_EQ(pasteboard.text(), QByteArray("key SECRET"));
}

TEST_F(InterceptorFixture, ConcealedClipboardFromAnotherProgramsSyntheticPasteIsLeftAlone) {
    frontmost.app = chat;
    interceptor.handleMouseDown(); // the user's last action
    // The concealed type has no data; its presence alone marks the clip.
    pasteboard.setFromOutside({{"public.utf8-plain-text", QByteArray("p4ss")}, {PasteboardType::concealed(), {}}});
    EXPECT_EQ(interceptor.handle(ctrlV(/*pid*/ -1)), PasteInterceptor::Result::pass);
    EXPECT_EQ(pasteboard.text(), QByteArray("p4ss"));
    // The same Ctrl+V from the keyboard is redacted by the guard.
    EXPECT_EQ(interceptor.handle(ctrlV(0)), PasteInterceptor::Result::swallow);
    // The whole text is replaced, not just a secret found within it, since the mark covers the
    // clip as a whole.
    EXPECT_EQ(pasteboard.text(), QByteArray("[REDACTED:concealed]"));
    // The concealed original is not written back afterwards.
    clock.advance(3);
    EXPECT_EQ(pasteboard.text(), QByteArray("[REDACTED:concealed]"));
}

TEST_F(InterceptorFixture, UnpreparedSecretIsRedactedByTheGuardAndPlainTextPasses) {
    frontmost.app = chat;
    // No entry is stored for this clipboard, so the secret has to be found while the press is
    // being decided. Only the secret word is replaced and the text around it stays.
    pasteboard.setText("token SECRET here");
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    EXPECT_EQ(pasteboard.text(), QByteArray("token [REDACTED:token] here"));
    // Ends the swap first, so the plain text below is judged on its own.
    interceptor.restorePendingClipboard();
    pasteboard.setText("nothing secret");
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::pass);
}

TEST_F(InterceptorFixture, RestoreWaitsForTheTargetToFetchTheSwappedClipboard) {
    bool read = false;
    // The interceptor asks this before it restores, and the test flips the answer through the
    // captured flag.
    wasClipboardRead = [&](qint64) { return read; };
    secretOnClipboard();
    frontmost.app = chat;
    interceptor.handle(ctrlV());
    interceptor.handle(otherKey()); // asks for a restore at once
    // Twice the minimum of 0.25 seconds has passed, so only the missing read holds the restore
    // back.
    clock.advance(0.5);
    EXPECT_TRUE(interceptor.hasPendingSwap()); // the target has not pasted yet
    read = true;
    // A short step is enough, since the read is checked again at brief intervals and not just
    // once.
    clock.advance(0.05);
    EXPECT_FALSE(interceptor.hasPendingSwap());

    read = false; // a target that never fetches: the restore still happens at the cap
    secretOnClipboard();
    interceptor.handle(ctrlV());
    interceptor.handle(otherKey());
    // The wait was still on at 0.5 seconds in the first half, and at 1 second it is over even
    // without a read.
    clock.advance(1.0);
    EXPECT_FALSE(interceptor.hasPendingSwap());
    EXPECT_EQ(pasteboard.text(), QByteArray("key SECRET"));
}

TEST_F(InterceptorFixture, CtrlVRepeatsTheLastSequenceUnlessOurWindowIsKey) {
    history.reps[1] = {{"public.png", "1", 1}};
    history.reps[2] = {{"public.png", "2", 1}};
    frontmost.app = editor;
    // Merging two images needs one paste for each, so it runs as a sequence over time.
    service.pasteMultiple({clip(1, ClipKind::image), clip(2, ClipKind::image)}, MultiPasteMode::merge,
                          [](PasteOutcome) {});
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow); // dropped while it runs
    // Lets the sequence finish, so the posts counted next are final and the coming press is not
    // dropped.
    clock.advance(1);
    const int posts = poster.posts;
    bool ownWindow = true;
    isOwnWindowKey = [&] { return ownWindow; };
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::pass);
    ownWindow = false;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    clock.advance(1);
    // The repeated sequence posts once for each of its two images. The press that passed added
    // none.
    EXPECT_EQ(poster.posts, posts + 2);
}

TEST_F(InterceptorFixture, ALateDecisionInAProtectedAppIsCarriedOutByUsAndNeverPassed) {
    enum class Clipboard { preparedSecret, unpreparedSecret, plain, cleanable };
    struct Case {
        const char* name;
        AppRef front;
        Clipboard clipboard;
        double decisionTime;
        PasteInterceptor::Result result;
        std::optional<QByteArray> pasted; // the clipboard when our own Ctrl+V went out; absent: none went out
        QByteArray afterwards;            // the clipboard once everything is over
        double queuedFor;                 // how long the press waited before the decision began
    };
    const AppRef chat = this->chat, editor = this->editor;
    const auto swallow = PasteInterceptor::Result::swallow, pass = PasteInterceptor::Result::pass;
    const QByteArray redacted("key [REDACTED:token]"), secret("key SECRET"), plain("nothing secret"),
        cleanable("see https://x.test/?utm_source=a");
    // In a protected application a decision after 0.05 seconds may still pass, while one after
    // 0.12 is swallowed and the interceptor pastes itself. Past one second nothing is pasted, as
    // the paste would come too late to be expected. Outside protected applications a late press
    // passes with the clipboard unchanged, even if it could have been cleaned. Time spent waiting
    // before the decision counts just like time spent in it.
    const QList<Case> cases{
        {"in time, secret", chat, Clipboard::preparedSecret, 0.05, swallow, redacted, secret, 0},
        {"in time, nothing secret", chat, Clipboard::plain, 0.05, pass, std::nullopt, plain, 0},
        {"late, secret", chat, Clipboard::preparedSecret, 0.12, swallow, redacted, secret, 0},
        {"after the watchdog, secret", chat, Clipboard::preparedSecret, 0.4, swallow, redacted, secret, 0},
        {"late, unprepared secret", chat, Clipboard::unpreparedSecret, 0.4, swallow, "token [REDACTED:token] here",
         "token SECRET here", 0},
        {"late, nothing secret", chat, Clipboard::plain, 0.12, swallow, plain, plain, 0},
        {"after the watchdog, nothing secret", chat, Clipboard::plain, 0.4, swallow, plain, plain, 0},
        {"over a second, secret", chat, Clipboard::preparedSecret, 1.2, swallow, std::nullopt, secret, 0},
        {"over a second, nothing secret", chat, Clipboard::plain, 1.2, swallow, std::nullopt, plain, 0},
        {"not protected, late cleaning", editor, Clipboard::cleanable, 0.12, pass, std::nullopt, cleanable, 0},
        {"not protected, after the watchdog", editor, Clipboard::plain, 0.4, pass, std::nullopt, plain, 0},
        {"waited behind a busy thread, nothing secret", chat, Clipboard::plain, 0, swallow, plain, plain, 0.2},
        {"waited behind a busy thread, secret", chat, Clipboard::preparedSecret, 0, swallow, redacted, secret, 0.2},
        {"waited behind a busy thread, not protected", editor, Clipboard::plain, 0, pass, std::nullopt, plain, 0.2},
    };
    std::optional<QByteArray> pasted;
    // Records the clipboard at the moment our key goes out, because the restore changes it again
    // before the case is over.
    poster.onPost = [&] { pasted = pasteboard.text(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.value.cleanOnSystemPaste = true;
        frontmost.app = c.front;
        switch (c.clipboard) {
        case Clipboard::preparedSecret:
            secretOnClipboard();
            break;
        case Clipboard::unpreparedSecret:
            pasteboard.setText("token SECRET here");
            break;
        case Clipboard::plain:
            pasteboard.setText("nothing secret");
            break;
        case Clipboard::cleanable:
            cleanableOnClipboard();
            break;
        }
        pasted.reset();
        redactions.clear();
        const int posts = poster.posts;
        // Set only after the clipboard is prepared: storing an entry reads the change count, which
        // would use up the stall before the press arrives.
        pasteboard.stall = c.decisionTime;
        InterceptedKeyEvent press = ctrlV();
        press.queuedFor = c.queuedFor;
        EXPECT_EQ(interceptor.handle(press), c.result);
        QCoreApplication::processEvents();
        EXPECT_EQ(poster.posts - posts, c.pasted ? 1 : 0);
        EXPECT_EQ(pasted, c.pasted);
        // A swap shows as a difference between what was pasted and what remains. The redacted text
        // against "key SECRET" counts as one redaction; plain text on both sides, or no paste at
        // all, counts as none.
        const bool swapped = c.pasted && *c.pasted != c.afterwards;
        EXPECT_EQ(redactions.size(), swapped ? 1 : 0);
        // Goes past the 2 second restore, which also leaves nothing pending for the next case.
        clock.advance(3);
        EXPECT_FALSE(interceptor.hasPendingSwap());
        EXPECT_EQ(pasteboard.text(), c.afterwards);
    }
}

TEST_F(InterceptorFixture, ALatePassIntoAProtectedAppAdvancesTheStackAfterOurOwnCtrlV) {
    history.reps[1] = text("A");
    history.reps[2] = text("B");
    service.pasteMultiple({clip(1), clip(2)}, MultiPasteMode::stack, [](PasteOutcome) {});
    // Sends whatever starting the stack has queued, so that it is not counted as the late press's
    // own post.
    QCoreApplication::processEvents();
    frontmost.app = chat;
    const int posts = poster.posts;
    std::optional<QByteArray> pasted;
    poster.onPost = [&] { pasted = pasteboard.text(); };
    pasteboard.stall = 0.4;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    EXPECT_EQ(pasteboard.text(), QByteArray("A")) << "nothing moves before our key went out";
    QCoreApplication::processEvents();
    EXPECT_EQ(poster.posts, posts + 1);
    EXPECT_EQ(pasted, QByteArray("A"));
    // The delay runs from our own Ctrl+V and not from the user's press, so the target gets "A"
    // before "B" takes its place.
    clock.advance(PasteInterceptor::kStackAdvanceDelay);
    EXPECT_EQ(pasteboard.text(), QByteArray("B"));
}

TEST_F(InterceptorFixture, ALateSecondCtrlVWhileASwapIsPendingIsDropped) {
    secretOnClipboard();
    frontmost.app = chat;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    QCoreApplication::processEvents();
    // Counted after the first swap's own Ctrl+V went out, so any increase would come from the
    // second press.
    const int posts = poster.posts;
    pasteboard.stall = 0.2; // our own paste of it could land after the secret is back
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    QCoreApplication::processEvents();
    EXPECT_EQ(poster.posts, posts);
    // Outside protected applications such a press still passes.
    clock.advance(3);
    secretOnClipboard();
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::swallow);
    // The swap made for the chat is still pending when the editor comes to the front. What decides
    // is the application in front now.
    frontmost.app = editor;
    pasteboard.stall = 0.2;
    EXPECT_EQ(interceptor.handle(ctrlV()), PasteInterceptor::Result::pass);
}

TEST_F(InterceptorFixture, TheTapHoldsLatePressesExactlyWhileAProtectedAppIsInFront) {
    RecordingTap* tap = nullptr;
    // The interceptor owns the tap this factory makes, and the test keeps a plain pointer to it.
    // That pointer is set once the tap is created and must not be used after the interceptor is
    // gone.
    auto withTap = makeInterceptor([&tap]() -> std::unique_ptr<KeyEventTapping> {
        auto made = std::make_unique<RecordingTap>();
        tap = made.get();
        return made;
    });
    frontmost.app = chat;
    ASSERT_TRUE(withTap->start());
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->hold, true) << "set as the tap is installed";
    const std::function<void()> refresh = withTap->holdRefresher();
    struct Step {
        const char* name;
        std::optional<AppRef> front;
        QList<AppRef> protectedApps;
        bool hold;
    };
    // The hold depends on both the application in front and the protected list, so the steps
    // change one or the other. No application in front means no hold.
    const QList<Step> steps{
        {"another application", editor, {chat}, false},
        {"back to the protected one", chat, {chat}, true},
        {"no application", std::nullopt, {chat}, false},
        {"the editor becomes protected", editor, {chat, editor}, true},
        {"the chat is no longer protected", chat, {editor}, false},
        {"Slack's Linux build, default list", AppRef{"slack", "Slack"}, VimoSettings{}.protectedApps, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        frontmost.app = s.front;
        settings.value.protectedApps = s.protectedApps;
        // Cleared so that a refresh which says nothing fails the check instead of passing on the
        // value from the step before.
        tap->hold.reset();
        refresh();
        EXPECT_EQ(tap->hold, s.hold);
    }
    withTap.reset();
    refresh(); // outlives the interceptor and its tap: does nothing
}
