#include "Engine/Paste/PasteService.h"
#include "Fakes/FakePanelPaster.h"
#include "Fakes/MemoryPasteboard.h"
#include "Fakes/PasteFakes.h"
#include "Models/PasteboardType.h"
#include "Support/ManualClock.h"

#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;
using test::MemoryPasteboard;

using namespace vimo::test;

namespace {

struct ServiceFixture : ::testing::Test {
    RepresentationStore history;
    MemoryPasteboard pasteboard;
    SimplePreparer preparer;
    Frontmost frontmost;
    Trust trust;
    Poster poster;
    Authenticator auth;
    test::StaticSettings settings;
    ClipboardPreparationCache cache;
    test::ManualClock clock;
    // Comes after the collaborators because members are constructed in declaration order. Tests
    // change those same objects between calls to steer the service.
    PasteService service{history, pasteboard, preparer, frontmost, trust, poster, auth, settings, cache, clock};
    const AppRef chat{"org.example.chat", "Chat"};
    const AppRef editor{"org.example.editor", "Editor"};

    // The completion has to run before paste returns, since it writes to a local variable. If it
    // never ran, the expectation fails and a default outcome is returned, so the test goes on
    // instead of reading an empty optional.
    PasteOutcome pasteNow(const ClipItem& item, PasteMode mode = PasteMode::standard) {
        std::optional<PasteOutcome> result;
        service.paste(item, mode, [&](PasteOutcome o) { result = o; });
        EXPECT_TRUE(result.has_value());
        return result.value_or(PasteOutcome{});
    }
    // For a sequence the completion arrives with the first step, so this returns while later steps
    // are still waiting for the clock.
    PasteOutcome multiNow(const QList<ClipItem>& items, MultiPasteMode mode) {
        std::optional<PasteOutcome> result;
        service.pasteMultiple(items, mode, [&](PasteOutcome o) { result = o; });
        EXPECT_TRUE(result.has_value());
        return result.value_or(PasteOutcome{});
    }
    // One application is protected and the other is not, so a test chooses between redaction and
    // clear text just by setting the frontmost one.
    void SetUp() override { settings.value.protectedApps = {chat}; }
};

} // namespace

// Clip 1 is stored without representations and clip 2 is not stored at all. Both must end the same
// way, before anything is written, so the user's clipboard survives a paste that cannot work.
TEST_F(ServiceFixture, EmptyOrMissingClipPastesNothingAndLeavesTheClipboard) {
    pasteboard.setText("before");
    history.reps[1] = {};
    EXPECT_EQ(pasteNow(clip(1)), PasteOutcome::nothingPasted());
    EXPECT_EQ(pasteNow(clip(2)), PasteOutcome::nothingPasted());
    EXPECT_EQ(pasteboard.text(), QByteArray("before"));
    EXPECT_EQ(poster.posts, 0);
}

// Original mode skips redaction, so the question to the owner is the only barrier before a
// protected application. A refusal must come before the first write: zero writes means the secret
// never reached the clipboard, not that it was removed again.
TEST_F(ServiceFixture, OriginalSecretIntoProtectedAppNeedsTheOwner) {
    history.reps[1] = text("hunter2");
    frontmost.app = chat;
    auth.answer = false;
    EXPECT_EQ(pasteNow(clip(1, ClipKind::text, true), PasteMode::original), PasteOutcome::nothingPasted());
    EXPECT_EQ(auth.reasons, QList<QString>({"Paste this secret, unredacted, into a protected app"}));
    EXPECT_EQ(pasteboard.writes, 0);

    auth.answer = true;
    EXPECT_EQ(pasteNow(clip(1, ClipKind::text, true), PasteMode::original), PasteOutcome::pasted(0));
    EXPECT_EQ(pasteboard.text(), QByteArray("hunter2"));
    EXPECT_TRUE(pasteboard.types().contains(PasteboardType::concealed()));
    EXPECT_TRUE(pasteboard.types().contains(PasteboardType::internalMarker()));
}

// The redacted text no longer holds the secret, so there is no authentication and no concealed
// type; it is marked transient instead. The number in the outcome is the count of redactions.
TEST_F(ServiceFixture, StandardSecretIntoProtectedAppIsRedactedAndMarkedTransient) {
    history.reps[1] = text("hunter2");
    frontmost.app = chat;
    EXPECT_EQ(pasteNow(clip(1, ClipKind::text, true)), PasteOutcome::pasted(1));
    EXPECT_TRUE(auth.reasons.isEmpty());
    EXPECT_EQ(pasteboard.text(), QByteArray("[R]"));
    EXPECT_TRUE(pasteboard.types().contains(PasteboardType::transient()));
    EXPECT_FALSE(pasteboard.types().contains(PasteboardType::concealed()));
}

TEST_F(ServiceFixture, SecretPastedInTheClearLeavesARedactedEntryForCtrlV) {
    history.reps[1] = text("hunter2");
    frontmost.app = editor;
    EXPECT_EQ(pasteNow(clip(1, ClipKind::text, true)), PasteOutcome::pasted(0));
    // The entry is filed under the change count of the write just made, so it has to be looked up
    // before anything else touches the pasteboard.
    const auto entry = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isSensitive);
    ASSERT_TRUE(entry->redactedFlavours);
    EXPECT_EQ(entry->redactedFlavours->first().data, QByteArray("[R]"));
    // Seven is the length of "hunter2"; the size describes the clear text that was pasted, not the
    // three characters of "[R]".
    EXPECT_EQ(entry->byteSize, 7);
    EXPECT_EQ(preparer.contexts.last().targetApp, chat); // prepared for the first protected app

    // With no protected application there is nobody to prepare a redacted version for. The entry
    // is still made, but its flavours stay unset, which differs from an empty list.
    settings.value.protectedApps.clear();
    EXPECT_EQ(pasteNow(clip(1, ClipKind::text, true)), PasteOutcome::pasted(0));
    const auto bare = cache.entry(pasteboard.changeCount());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->redactedFlavours);
    EXPECT_EQ(bare->redactedCount, 0);
}

// Missing trust stops the service before it tries a keystroke, so the post count stays 0, while a
// failing post counts as one attempt. In both cases the clip is already on the clipboard and the
// outcome says copied. The final count of 1 shows that copyOnly posts nothing.
TEST_F(ServiceFixture, WithoutTrustOrAFailedPostTheClipIsOnlyCopied) {
    history.reps[1] = text("a");
    trust.trusted = false;
    EXPECT_EQ(pasteNow(clip(1)), PasteOutcome::copied());
    EXPECT_EQ(poster.posts, 0);
    trust.trusted = true;
    poster.succeed = false;
    EXPECT_EQ(pasteNow(clip(1)), PasteOutcome::copied());
    EXPECT_EQ(pasteboard.text(), QByteArray("a"));
    EXPECT_EQ(service.copyOnly(clip(1)), PasteOutcome::copied());
    EXPECT_EQ(poster.posts, 1);
}

// Neighbouring text clips share a step, while an image stands alone and breaks the run. A, B,
// image, D therefore become three steps: A with B, the image, then D, which is not joined to the
// text before the image.
TEST_F(ServiceFixture, MultiPastePlansTextRunsAroundImages) {
    QList<ItemWithRepresentations> pairs{{clip(1), text("A")},
                                         {clip(2), text("B")},
                                         {clip(3, ClipKind::image), {{"public.png", "C", 1}}},
                                         {clip(4), text("D")}};
    const auto steps = MultiPastePlan::steps(pairs);
    ASSERT_EQ(steps.size(), 3);
    EXPECT_FALSE(steps[0].isSingle);
    EXPECT_EQ(steps[0].clips.size(), 2);
    EXPECT_TRUE(steps[1].isSingle);
    EXPECT_EQ(steps[2].clips.first().first.id, 4);
}

TEST_F(ServiceFixture, SequenceDeliversStepsApartAndCanBeRepeated) {
    history.reps[1] = text("A");
    history.reps[2] = text("B");
    history.reps[3] = {{"public.png", "C", 1}};
    history.reps[4] = text("D");
    frontmost.app = editor;
    QList<QByteArray> delivered;
    // Records what the clipboard holds at the moment of each keystroke, which is what the target
    // would receive. It reads the first type, so content has to be listed ahead of any marker
    // types.
    poster.onPost = [&] { delivered << pasteboard.data(pasteboard.types().first()).value_or(""); };
    const QList<ClipItem> items{clip(1), clip(2), clip(3, ClipKind::image), clip(4)};
    EXPECT_EQ(multiNow(items, MultiPasteMode::merge), PasteOutcome::pasted(0));
    EXPECT_EQ(delivered, QList<QByteArray>({"A+B"}));
    EXPECT_TRUE(service.isSequenceRunning());
    // The gap between steps is 0.3 seconds: at 0.29 only the first has gone out, the next 0.01
    // releases the image, and another 0.3 releases D.
    clock.advance(0.29);
    EXPECT_EQ(delivered.size(), 1);
    clock.advance(0.01);
    clock.advance(0.3);
    EXPECT_EQ(delivered, QList<QByteArray>({"A+B", "C", "D"}));
    EXPECT_FALSE(service.isSequenceRunning());
    EXPECT_EQ(service.repeatableChangeCount(), pasteboard.changeCount());

    std::optional<PasteOutcome> repeated;
    // One second covers both gaps of the repeated run, so its three deliveries bring the total
    // from three to six.
    EXPECT_TRUE(service.repeatSequence([&](PasteOutcome o) { repeated = o; }));
    clock.advance(1);
    EXPECT_EQ(delivered.size(), 6);

    // A copy from elsewhere changes the count that the finished sequence remembers, so repeating
    // is refused; otherwise it would overwrite what the user has just copied.
    pasteboard.setText("copied elsewhere");
    EXPECT_FALSE(service.repeatSequence([](PasteOutcome) {}));
}

// Later steps must not land in another application or replace a foreign copy. Each run posts only
// its first image, which is why the count is 1 and then 2. Stopping after an application switch
// still leaves the sequence repeatable.
TEST_F(ServiceFixture, SequenceStopsWhenTheUserSwitchesApplicationsOrTheClipboardChanges) {
    for (qint64 id : {1, 2, 3})
        history.reps[id] = {{"public.png", QByteArray::number(id), 1}};
    const QList<ClipItem> images{clip(1, ClipKind::image), clip(2, ClipKind::image), clip(3, ClipKind::image)};
    frontmost.app = editor;
    multiNow(images, MultiPasteMode::merge);
    frontmost.app = chat;
    clock.advance(1);
    EXPECT_EQ(poster.posts, 1);
    EXPECT_TRUE(service.hasRepeatableSequence());

    frontmost.app = editor;
    multiNow(images, MultiPasteMode::merge);
    pasteboard.setText("someone else");
    clock.advance(1);
    EXPECT_EQ(poster.posts, 2);
}

// If the second image were still pending, advancing the clock would put it over the "x" that the
// user pasted last. The cancelled sequence must not be offered for repeating either.
TEST_F(ServiceFixture, ASinglePasteCancelsARunningSequence) {
    history.reps[1] = {{"public.png", "1", 1}};
    history.reps[2] = {{"public.png", "2", 1}};
    history.reps[3] = text("x");
    multiNow({clip(1, ClipKind::image), clip(2, ClipKind::image)}, MultiPasteMode::merge);
    EXPECT_TRUE(service.isSequenceRunning());
    pasteNow(clip(3));
    clock.advance(1);
    EXPECT_EQ(pasteboard.text(), QByteArray("x"));
    EXPECT_FALSE(service.hasRepeatableSequence());
}

// Clip 9 is not stored, so clip 1 is not pasted alone although it could be. Without trust, only
// the first step goes to the clipboard and no sequence starts, because the following steps would
// overwrite it without ever having been pasted.
TEST_F(ServiceFixture, MultiPasteIsAllOrNothing) {
    history.reps[1] = text("A");
    EXPECT_EQ(multiNow({clip(1), clip(9)}, MultiPasteMode::merge), PasteOutcome::nothingPasted());
    EXPECT_EQ(multiNow({}, MultiPasteMode::merge), PasteOutcome::nothingPasted());
    trust.trusted = false;
    history.reps[2] = {{"public.png", "2", 1}};
    EXPECT_EQ(multiNow({clip(1), clip(2, ClipKind::image)}, MultiPasteMode::merge), PasteOutcome::copied());
    EXPECT_EQ(pasteboard.text(), QByteArray("A"));
    EXPECT_FALSE(service.isSequenceRunning());
}

// Arming only loads the first clip and posts no keystroke; each advance loads the next one.
// Advancing past the third clip ends the stack and brings back the earlier clipboard, carrying the
// internal marker. The four published values are 1 of 3, 2 of 3, 3 of 3 and the empty one that
// signals the end.
TEST_F(ServiceFixture, StackServesClipsInOrderAndRestoresTheClipboard) {
    history.reps[1] = text("A");
    history.reps[2] = text("B");
    history.reps[3] = text("C");
    pasteboard.setText("before");
    QList<std::optional<PasteStackProgress>> published;
    QObject::connect(&service, &PasteService::stackProgressChanged, [&](auto p) { published << p; });
    EXPECT_EQ(multiNow({clip(1), clip(2), clip(3)}, MultiPasteMode::stack), PasteOutcome::stackArmed(3));
    EXPECT_EQ(poster.posts, 0);
    EXPECT_EQ(pasteboard.text(), QByteArray("A"));
    EXPECT_EQ(service.stackProgress(), (PasteStackProgress{1, 3}));
    service.advanceStack();
    EXPECT_EQ(pasteboard.text(), QByteArray("B"));
    service.advanceStack();
    EXPECT_EQ(pasteboard.text(), QByteArray("C"));
    service.advanceStack();
    EXPECT_EQ(pasteboard.text(), QByteArray("before"));
    EXPECT_TRUE(pasteboard.types().contains(PasteboardType::internalMarker()));
    EXPECT_FALSE(service.stackProgress());
    EXPECT_EQ(published.size(), 4);
    EXPECT_FALSE(published.last());
}

// A missing clip is passed over but keeps its place in the numbering, so progress starts at 2 of
// 2, not 1 of 1. With keepLastPasted, the end of the stack leaves B in place instead of restoring
// "before". If no clip can be loaded, the stack is not armed at all.
TEST_F(ServiceFixture, StackKeepsTheLastClipOrSkipsDeletedOnes) {
    history.reps[2] = text("B");
    settings.value.stackEndBehaviour = StackEndBehaviour::keepLastPasted;
    pasteboard.setText("before");
    EXPECT_EQ(multiNow({clip(1), clip(2)}, MultiPasteMode::stack), PasteOutcome::stackArmed(2));
    EXPECT_EQ(service.stackProgress(), (PasteStackProgress{2, 2})); // clip 1 is gone: B at position 2
    service.advanceStack();
    EXPECT_EQ(pasteboard.text(), QByteArray("B"));
    EXPECT_FALSE(service.isStackArmed());

    EXPECT_EQ(multiNow({clip(7), clip(8)}, MultiPasteMode::stack), PasteOutcome::nothingPasted());
    EXPECT_FALSE(service.stackProgress());
}

// The clipboard found when arming was marked concealed, so writing it back would expose a password
// a second time. The last stack clip stays there instead.
TEST_F(ServiceFixture, ConcealedClipboardIsNotBroughtBackWhenTheStackEnds) {
    history.reps[1] = text("A");
    pasteboard.setFromOutside({{"public.utf8-plain-text", QByteArray("p4ssword")}, {PasteboardType::concealed(), {}}});
    multiNow({clip(1)}, MultiPasteMode::stack);
    service.endStack();
    EXPECT_EQ(pasteboard.text(), QByteArray("A"));
}

TEST_F(ServiceFixture, ArmingAgainRestoresTheFirstStacksClipboardFirst) {
    history.reps[1] = text("A");
    history.reps[2] = text("B");
    pasteboard.setText("before");
    multiNow({clip(1)}, MultiPasteMode::stack);
    // Arming while a stack is active must first restore the clipboard that the first stack had
    // saved. Otherwise the second one would save "A" as the earlier content and "before" would be
    // lost.
    multiNow({clip(2)}, MultiPasteMode::stack);
    service.endStack();
    EXPECT_EQ(pasteboard.text(), QByteArray("before"));
}

// Here the clipboard already holds something newer than the stack. Restoring "before" would
// destroy the user's fresh copy, so the stack is dropped without a write.
TEST_F(ServiceFixture, CaptureEndsTheStackWithoutRestoring) {
    history.reps[1] = text("A");
    pasteboard.setText("before");
    multiNow({clip(1), clip(1)}, MultiPasteMode::stack);
    pasteboard.setText("new copy");
    service.endStackWithoutRestoring();
    EXPECT_EQ(pasteboard.text(), QByteArray("new copy"));
    EXPECT_FALSE(service.stackProgress());
}

// The panel hands the focus back in this hook, so it must see the clip already on the clipboard, come before the
// keystroke, and never run on a path that posts none (the panel then stays, or takes the focus back).
TEST_F(ServiceFixture, BeforeKeystrokeHookRunsOnlyBetweenTheWriteAndAKeystroke) {
    QStringList events;
    // Evaluated anew for each event, so hook and post each record the clipboard as it is at that
    // moment. An entry of "hook:one" proves that the write came first.
    auto onClipboard = [&] { return QString::fromUtf8(pasteboard.data(pasteboard.types().first()).value_or("")); };
    service.beforeKeystroke = [&] { events << "hook:" + onClipboard(); };
    poster.onPost = [&] { events << "post:" + onClipboard(); };
    history.reps[1] = text("one");
    history.reps[2] = text("two");
    history.reps[3] = {{"public.png", "3", 1}};
    frontmost.app = chat;
    struct Case {
        const char* name;
        std::function<PasteOutcome()> run;
        PasteOutcome outcome;
        QStringList events;
    } cases[] = {
        {"single paste", [&] { return pasteNow(clip(1)); }, PasteOutcome::pasted(0), {"hook:one", "post:one"}},
        {"single paste whose keystroke fails",
         [&] {
             // The hook still runs here because a failure shows only once the keystroke has been
             // tried; the outcome then falls back to copied.
             poster.succeed = false;
             return pasteNow(clip(2));
         },
         PasteOutcome::copied(),
         {"hook:two", "post:two"}},
        {"first step of a sequence",
         [&] {
             return multiNow({clip(1), clip(3, ClipKind::image), clip(2)}, MultiPasteMode::merge);
         },
         PasteOutcome::pasted(0),
         {"hook:one", "post:one"}},
        {"clip that cannot be loaded", [&] { return pasteNow(clip(9)); }, PasteOutcome::nothingPasted(), {}},
        {"authentication refused",
         [&] {
             auth.answer = false;
             return pasteNow(clip(1, ClipKind::text, true), PasteMode::original);
         },
         PasteOutcome::nothingPasted(),
         {}},
        {"stack armed",
         [&] {
             return multiNow({clip(1), clip(2)}, MultiPasteMode::stack);
         },
         PasteOutcome::stackArmed(2),
         {}},
        {"copy only", [&] { return service.copyOnly(clip(1)); }, PasteOutcome::copied(), {}},
        {"no Accessibility",
         [&] {
             trust.trusted = false;
             return pasteNow(clip(1));
         },
         PasteOutcome::copied(),
         {}},
    };
    // The cases share one service and some of them switch a collaborator to failure, so the
    // switches are reset and a stack left armed is ended before each run. The clock stands still
    // in this loop, which is why the sequence case shows only the events of its first step.
    for (const Case& c : cases) {
        events.clear();
        poster.succeed = true;
        auth.answer = true;
        trust.trusted = true;
        service.endStackWithoutRestoring();
        EXPECT_EQ(c.run(), c.outcome) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
    }

    // The later steps of a sequence, and the stack's next clip, follow a keystroke the user or the first step
    // already sent to the target: no hand-back before them.
    trust.trusted = true;
    events.clear();
    multiNow({clip(1), clip(3, ClipKind::image), clip(2)}, MultiPasteMode::merge);
    clock.advance(0.3);
    clock.advance(0.3);
    // One hook for three keystrokes: the image and "two" are posted without another hand-back of
    // the focus.
    EXPECT_EQ(events, QStringList({"hook:one", "post:one", "post:3", "post:two"}));
    events.clear();
    multiNow({clip(1), clip(2)}, MultiPasteMode::stack);
    service.advanceStack();
    EXPECT_EQ(events, QStringList());
}

namespace {

using Progress = std::optional<PasteStackProgress>;

// The stack-progress publisher as the panel relies on it, for the service and for the panel's fake alike: the
// current value at once, each change after it, nothing for a subscriber that is gone or disconnected.
void expectStackProgressPublisher(PanelPasting& paster, const std::function<void()>& armThree,
                                  const std::function<void()>& advance) {
    armThree();
    // Held by a pointer so that the subscriber can be destroyed halfway through while the
    // publisher lives on.
    auto first = std::make_unique<QObject>();
    QList<Progress> firstGot;
    paster.subscribeStackProgress(first.get(), [&](Progress p) { firstGot << p; });
    EXPECT_EQ(firstGot, QList<Progress>({PasteStackProgress{1, 3}}));

    advance();
    EXPECT_EQ(firstGot, QList<Progress>({PasteStackProgress{1, 3}, PasteStackProgress{2, 3}}));

    // A late subscriber gets just the current 2 of 3, not the 1 of 3 that came before it.
    QObject second;
    QList<Progress> secondGot;
    const QMetaObject::Connection connection =
        paster.subscribeStackProgress(&second, [&](Progress p) { secondGot << p; });
    EXPECT_EQ(secondGot, QList<Progress>({PasteStackProgress{2, 3}}));

    // Destroying the context object has to end its subscription, since the callback must not
    // outlive its owner. Ending the stack then reaches only the second subscriber, which receives
    // an empty value.
    first.reset();
    paster.endStack();
    EXPECT_EQ(firstGot.size(), 2);
    EXPECT_EQ(secondGot, QList<Progress>({PasteStackProgress{2, 3}, std::nullopt}));
    EXPECT_EQ(paster.stackProgress(), std::nullopt);

    // The second subscriber object is still alive here, so this checks the returned connection
    // itself and not the clean-up on destruction.
    QObject::disconnect(connection);
    armThree();
    EXPECT_EQ(secondGot.size(), 2);

    bool called = false;
    // Without a context object there is no lifetime to bind to, so the result is an invalid
    // connection and not even the current value is delivered.
    EXPECT_FALSE(paster.subscribeStackProgress(nullptr, [&](Progress) { called = true; }));
    EXPECT_FALSE(called);
}

} // namespace

TEST_F(ServiceFixture, StackProgressPublisherDeliversTheCurrentValueFirst) {
    for (qint64 id : {1, 2, 3})
        history.reps[id] = text("x");
    expectStackProgressPublisher(
        service,
        [&] {
            multiNow({clip(1), clip(2), clip(3)}, MultiPasteMode::stack);
        },
        [&] { service.advanceStack(); });
}

// Runs the same checks on the fake, so that panel tests built on it rely on behaviour the service
// also shows. The fake is given its progress values directly instead of loading clips.
TEST(FakePanelPasterTest, StackProgressPublisherKeepsTheServicesContract) {
    test::FakePanelPaster paster;
    expectStackProgressPublisher(
        paster,
        [&] {
            paster.setStackProgress(PasteStackProgress{1, 3});
        },
        [&] {
            paster.setStackProgress(PasteStackProgress{2, 3});
        });
}
