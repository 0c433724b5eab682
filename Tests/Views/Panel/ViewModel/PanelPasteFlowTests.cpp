/*
 * Follows a paste, copy or other row action from the key press to what the panel does afterwards.
 * The first group of tests puts a fake paster behind the view model and sets its answers by hand,
 * which isolates the panel's own decisions: close, stay, refocus or show a notice. The second
 * group runs the real PasteService over fake system parts and records the order of events. The
 * last test moves the preparation to another thread and looks at the panel while it is still under
 * way.
 */
#include "Engine/Paste/PasteService.h"
#include "Fakes/MemoryPasteboard.h"
#include "Support/ManualClock.h"
#include "ViewModelFixture.h"

#include <QStringList>

using namespace vimo;
using namespace vimo::test;

namespace {

class PanelPasteFlowTest : public ViewModelTest {
protected:
    using K = PanelIntent::Kind;
};

TEST_F(PanelPasteFlowTest, EachOutcomeClosesStaysOrTakesTheFocusBack) {
    fillTen();
    // The lists hold the notices a case must raise: copied gets one entry whose value says whether
    // Accessibility is missing, redacted gets the number of secrets left out. An empty list means
    // that no such notice may appear.
    struct Case {
        const char* name;
        std::function<void()> press;
        PasteOutcome outcome;
        bool trusted;
        int closes;
        int refocuses;
        QList<bool> copied;
        QList<qint64> redacted;
    } cases[] = {
        {"pasted", [&] { key(PanelIntent::paste(PasteMode::standard)); }, PasteOutcome::pasted(0), true, 1, 0, {}, {}},
        {"pasted with two secrets redacted",
         [&] { key(PanelIntent::paste(PasteMode::standard)); },
         PasteOutcome::pasted(2),
         true,
         1,
         0,
         {},
         {2}},
        {"no keystroke without Accessibility",
         [&] { key(PanelIntent::paste(PasteMode::standard)); },
         PasteOutcome::copied(),
         false,
         1,
         0,
         {true},
         {}},
        {"no keystroke although trusted",
         [&] { key(PanelIntent::paste(PasteMode::standard)); },
         PasteOutcome::copied(),
         true,
         1,
         0,
         {false},
         {}},
        {"nothing pasted: the panel stays and takes the focus back",
         [&] { key(PanelIntent::paste(PasteMode::standard)); },
         PasteOutcome::nothingPasted(),
         true,
         0,
         1,
         {},
         {}},
        {"copy", [&] { key(K::copy); }, PasteOutcome::copied(), true, 1, 0, {false}, {}},
        {"copy without Accessibility", [&] { key(K::copy); }, PasteOutcome::copied(), false, 1, 0, {true}, {}},
        {"copy that wrote nothing", [&] { key(K::copy); }, PasteOutcome::nothingPasted(), true, 0, 0, {}, {}},
    };
    make();
    for (const Case& c : cases) {
        closes = refocuses = 0;
        copiedNotices.clear();
        redactedNotices.clear();
        // Set before the panel opens, so the whole case runs with this permission. It alone turns
        // the notice for the same copied() outcome from false to true.
        statusNow.accessibilityTrusted = c.trusted;
        open();
        // Both ways get the same answer, so the key pressed decides the rest: with nothingPasted a
        // paste asks for the focus back, while a copy neither closes nor refocuses.
        paster.pasteOutcome = paster.copyOutcome = c.outcome;
        c.press();
        EXPECT_EQ(closes, c.closes) << c.name;
        EXPECT_EQ(refocuses, c.refocuses) << c.name;
        // As std::vector: Qt 6.4 compares two empty lists by handing memcmp a null pointer.
        EXPECT_EQ(std::vector(copiedNotices.begin(), copiedNotices.end()), std::vector(c.copied.begin(), c.copied.end()))
            << c.name;
        EXPECT_EQ(std::vector(redactedNotices.begin(), redactedNotices.end()),
                  std::vector(c.redacted.begin(), c.redacted.end()))
            << c.name;
        EXPECT_FALSE(vm->isAwaitingPaste()) << c.name;
    }
}

TEST_F(PanelPasteFlowTest, OneSinglePasteWaitsAtATime) {
    fillTen();
    make();
    // The paster now keeps its answers until completeNext(), which holds the panel in the waiting
    // state for as long as the test needs.
    paster.holdCompletions = true;
    key(PanelIntent::paste(PasteMode::original));
    EXPECT_TRUE(vm->isAwaitingPaste());
    // Return, a number key and a double-click are separate ways into a paste; all three must
    // respect the one that is waiting.
    key(PanelIntent::paste(PasteMode::standard));
    key(PanelIntent::quickPaste(3));
    vm->doubleClick(4);
    ASSERT_EQ(paster.pastes.size(), 1) << "requests while one waits are dropped, not queued";
    EXPECT_EQ(paster.pastes[0].mode, PasteMode::original);
    EXPECT_EQ(paster.pastes[0].item.id, 1);
    // Keys still work meanwhile.
    key(K::moveDown);
    // The dropped double-click still put the cursor on row 4, so one step down gives 5.
    EXPECT_EQ(vm->cursor(), 5);

    // Applying some other outcome is not the paste's answer: the wait goes on until the paster replies.
    vm->apply(PasteOutcome::nothingPasted(), {});
    EXPECT_TRUE(vm->isAwaitingPaste());
    ASSERT_TRUE(paster.completeNext());
    EXPECT_FALSE(vm->isAwaitingPaste());
}

TEST_F(PanelPasteFlowTest, TheAnswerEndsTheWaitBeforeItIsApplied) {
    fillTen();
    make();
    paster.holdCompletions = true;
    // Starts as true so that the check below also fails if onClose is never called.
    bool waitingWhenClosed = true;
    // Looks at the waiting state from inside the handling of the answer. If the flag were cleared
    // only afterwards, a paste started from such a callback would be dropped.
    vm->onClose = [&] { waitingWhenClosed = vm->isAwaitingPaste(); };
    key(PanelIntent::paste(PasteMode::standard));
    ASSERT_TRUE(vm->isAwaitingPaste());
    ASSERT_TRUE(paster.completeNext());
    EXPECT_FALSE(waitingWhenClosed);
    EXPECT_FALSE(vm->isAwaitingPaste());
    key(PanelIntent::paste(PasteMode::alternateFormat));
    EXPECT_EQ(paster.pastes.size(), 2) << "a new paste after the answer goes through";
}

TEST_F(PanelPasteFlowTest, ReturnPastesTheCursorItemInItsModeOrTheSelection) {
    fillTen();
    make();
    // An empty single means that no single paste may be sent: a stack of one row does nothing.
    // With an AI app in front, merge and bundle change places, so standard gives bundle and
    // original gives merge, while a stack stays a stack.
    struct Case {
        PanelIntent intent;
        std::optional<PasteMode> single;
        std::optional<MultiPasteMode> multi;
        std::optional<MultiPasteMode> multiWithAIFront;
    } cases[] = {
        {PanelIntent::paste(PasteMode::standard), PasteMode::standard, MultiPasteMode::merge, MultiPasteMode::bundle},
        {PanelIntent::paste(PasteMode::alternateFormat), PasteMode::alternateFormat, MultiPasteMode::merge,
         MultiPasteMode::bundle},
        {PanelIntent::paste(PasteMode::original), PasteMode::original, MultiPasteMode::bundle, MultiPasteMode::merge},
        {PanelIntent::of(K::pasteStack), std::nullopt, MultiPasteMode::stack, MultiPasteMode::stack},
    };
    const AppRef ai{QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT")};
    settings.value.aiApps = {ai};
    for (const Case& c : cases) {
        for (const bool aiFront : {false, true}) {
            // Chosen before open(), so the panel opens with this app in front.
            frontmost.front = aiFront ? std::optional(ai) : std::nullopt;
            // One row selected: still the cursor item alone.
            paster.pastes.clear();
            paster.multis.clear();
            open();
            vm->click(4);
            // The click puts the cursor on row 4 and the command-click selects that same row. Ids
            // are one above the row number, so item 5 is expected.
            vm->commandClick(4);
            key(c.intent);
            ASSERT_EQ(paster.pastes.size(), c.single ? 1 : 0);
            if (c.single) {
                EXPECT_EQ(paster.pastes[0].mode, *c.single);
                EXPECT_EQ(paster.pastes[0].item.id, 5);
            }
            EXPECT_TRUE(paster.multis.isEmpty());

            // Two rows selected bottom-up are pasted top-down.
            open();
            // Row 7 is picked first and row 2 second, yet the items must come as 3 and 8, in list
            // order. Reopening has dropped row 4 from the selection; otherwise a third item would
            // be among them.
            vm->commandClick(7);
            vm->commandClick(2);
            key(c.intent);
            ASSERT_EQ(paster.multis.size(), 1);
            EXPECT_EQ(paster.multis[0].mode, aiFront ? *c.multiWithAIFront : *c.multi);
            QList<qint64> order;
            for (const ClipItem& item : paster.multis[0].items)
                order.append(item.id);
            EXPECT_EQ(order, (QList<qint64>{3, 8}));
        }
    }
}

TEST_F(PanelPasteFlowTest, QuickPasteTakesTheNumberedRowWhenThereIsOne) {
    for (qint64 id = 1; id <= 5; ++id)
        store.list.append(textItem(id, QStringLiteral("item %1").arg(id)));
    make();
    // A number without a row must leave the cursor alone as well as paste nothing.
    key(PanelIntent::quickPaste(7));
    EXPECT_TRUE(paster.pastes.isEmpty()) << "seven with five rows";
    EXPECT_EQ(vm->cursor(), 0);
    // Number 2 means row 1, which holds item 2; the cursor moves there and the panel closes once.
    key(PanelIntent::quickPaste(2));
    ASSERT_EQ(paster.pastes.size(), 1);
    EXPECT_EQ(paster.pastes[0].item.id, 2);
    EXPECT_EQ(paster.pastes[0].mode, PasteMode::standard);
    EXPECT_EQ(vm->cursor(), 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(PanelPasteFlowTest, PinDeleteAndMarkingAskTheStoreThenReload) {
    fillTen();
    store.list[1] = pinned(store.list[1]);
    store.list[2] = sensitive(store.list[2]);
    // Restored before each case, so no case depends on what an earlier one did to the list.
    const QList<ClipItem> initial = store.list;
    make();
    // Rows: the pinned item 2 first, then 1, 3, 4 and on.
    const Date now = dates.date;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> asked;
    } cases[] = {
        {"pin",
         [&] {
             vm->click(1);
             key(K::togglePin);
         },
         [&] {
             return store.pins == QList<std::pair<bool, qint64>>{{true, 1}};
         }},
        {"unpin",
         [&] {
             vm->click(0);
             key(K::togglePin);
         },
         [&] {
             return store.pins == QList<std::pair<bool, qint64>>{{false, 2}};
         }},
        {"mark sensitive with the expiry setting",
         [&] {
             vm->click(1);
             vm->markSensitive();
         },
         [&] {
             return store.markedSensitive.size() == 1 && std::get<0>(store.markedSensitive[0]) == 1 &&
                    std::get<1>(store.markedSensitive[0]) == QList<QString>{QStringLiteral("manual")} &&
                    std::get<2>(store.markedSensitive[0]) == now.adding(600);
         }},
        {"mark sensitive with no expiry",
         [&] {
             settings.value.secretExpirySeconds.reset();
             vm->click(1);
             vm->markSensitive();
         },
         [&] { return store.markedSensitive.size() == 1 && !std::get<2>(store.markedSensitive[0]); }},
        {"an item already sensitive is not marked again",
         [&] {
             vm->click(2);
             vm->markSensitive();
         },
         [&] { return store.markedSensitive.isEmpty(); }},
        {"mark not secret",
         [&] {
             vm->click(2);
             vm->markNotSecret();
         },
         [&] { return store.markedNotSecret == QList<qint64>{3}; }},
        {"a plain item is not unmarked",
         [&] {
             vm->click(1);
             vm->markNotSecret();
         },
         [&] { return store.markedNotSecret.isEmpty(); }},
        {"delete the cursor item",
         [&] {
             vm->click(5);
             key(K::delete_);
         },
         [&] { return store.deletions == QList<QList<qint64>>{{6}}; }},
        {"delete the selection, ids ascending",
         [&] {
             // With the pinned item 2 on top, rows 6, 3 and 5 hold the items 7, 4 and 6. They are
             // clicked out of order, so the ascending {4, 6, 7} does not simply repeat the clicks.
             // The selection must be empty afterwards.
             vm->commandClick(6);
             vm->commandClick(3);
             vm->commandClick(5);
             key(K::delete_);
         },
         [&] {
             return store.deletions == QList<QList<qint64>>{{4, 6, 7}} && vm->selection().ids.isEmpty();
         }},
    };
    // The second round makes every write fail. The store must be asked in just the same way and
    // the list fetched again, so that the panel shows what is really stored and not what was
    // requested.
    for (const bool failing : {false, true}) {
        for (const Case& c : cases) {
            store.list = initial;
            open();
            store.pins.clear();
            store.deletions.clear();
            store.markedSensitive.clear();
            store.markedNotSecret.clear();
            // Comes before the action because one case clears this setting and would otherwise
            // leave the next ones without an expiry.
            settings.value.secretExpirySeconds = 600;
            store.failWrites = failing;
            // Taken after open(), so fetches made by opening do not count as the reload expected
            // from the action.
            const int fetches = int(store.queries.size());
            c.act();
            settle();
            EXPECT_TRUE(c.asked()) << c.name << (failing ? " (failing)" : "");
            // The two cases in which nothing is asked of the store are recognised by how their
            // names begin, and no reload is demanded of them. Renaming them changes what is
            // checked.
            if (!std::string(c.name).starts_with("an item") && !std::string(c.name).starts_with("a plain"))
                EXPECT_GT(store.queries.size(), fetches) << c.name << ": the list shows what the store holds";
        }
    }
    store.failWrites = false;
    EXPECT_EQ(closes, 0);
}

TEST_F(PanelPasteFlowTest, DeletingEvictsTheThumbnails) {
    ClipItem image = textItem(1, QStringLiteral("Image"));
    image.kind = ClipKind::image;
    store.list = {image};
    store.reps[1] = {ClipRepresentation{QStringLiteral("public.png"), pngBytes(300, 300), 0}};
    make();
    // Asking the view model for the thumbnail fills the cache. The next line proves it, since
    // otherwise the check after the deletion would hold for an entry that never existed.
    ASSERT_TRUE(vm->thumbnail(1, 900));
    ASSERT_TRUE(thumbnails.cachedThumbnail(1, 900));
    key(K::delete_);
    // Looked up right after the key with the same item and size that were cached, so the entry has
    // to go along with the item.
    EXPECT_FALSE(thumbnails.cachedThumbnail(1, 900));
}

TEST_F(PanelPasteFlowTest, TheContextMenuBringsItsRowUnderTheCursorFirst) {
    fillTen();
    make();
    // Right-clicking an unselected row while others are selected adds it; Delete then takes all of them.
    vm->commandClick(1);
    // Rows 1 and 2 hold items 2 and 3; the right-clicked row 6 adds item 7, and one request
    // deletes all three.
    vm->commandClick(2);
    vm->perform(PanelMenuAction::delete_, 6);
    settle();
    EXPECT_EQ(store.deletions, QList<QList<qint64>>{(QList<qint64>{2, 3, 7})});

    // On a selected row the menu's paste takes that row alone.
    open();
    vm->commandClick(0);
    vm->commandClick(3);
    // Row 3 belongs to the selection of two. The menu pastes just that row, and the selection must
    // survive with both rows.
    vm->perform(PanelMenuAction::pastePlain, 3);
    ASSERT_EQ(paster.pastes.size(), 1);
    // The expected id is read from the store's list because the deletion above came first.
    EXPECT_EQ(paster.pastes[0].item.id, store.list[3].id);
    EXPECT_EQ(paster.pastes[0].mode, PasteMode::alternateFormat);
    EXPECT_EQ(selected().size(), 2);

    // Without a selection the row is clicked, then acted on.
    open();
    vm->perform(PanelMenuAction::copy, 4);
    EXPECT_EQ(vm->cursor(), 4);
    ASSERT_EQ(paster.copies.size(), 1);
    EXPECT_EQ(paster.copies[0].id, store.list[4].id);
    vm->perform(PanelMenuAction::quickLook, 2);
    EXPECT_TRUE(vm->isQuickLookVisible());
    // A row outside the list must be ignored before the action is looked at, so no pin request
    // reaches the store.
    vm->perform(PanelMenuAction::togglePin, 99);
    EXPECT_TRUE(store.pins.isEmpty()) << "no such row";
}

TEST_F(PanelPasteFlowTest, TheBannerButtonDoesWhatItsBannerSays) {
    make();
    // The numbers say how often each of the three possible effects must occur. Checking all of
    // them in each case also catches a button that does the work of another banner.
    struct Case {
        const char* name;
        std::function<void()> set;
        int endStack;
        int accessibilityRequests;
        int pasteboardSettings;
    } cases[] = {
        {"stack: End",
         [&] {
             paster.setStackProgress(PasteStackProgress{1, 3});
         },
         1, 0, 0},
        {"Accessibility: Open Settings", [&] { statusNow.accessibilityTrusted = false; }, 0, 1, 0},
        {"clipboard access: Allow", [&] { statusNow.pasteboardAccess = PasteboardAccessState::denied; }, 0, 0, 1},
        {"secure input: no button", [&] { statusNow.secureInputActive = true; }, 0, 0, 0},
        {"a failed read: no button", [&] { store.failReads = true; }, 0, 0, 0},
        {"no banner", [] {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Status, read failure and counters start afresh, but the stack progress does not. The
        // cases after the first rely on its End button having ended the stack.
        statusNow = PanelStatus{};
        store.failReads = false;
        paster.endStackCalls = 0;
        router.accessibilityRequests = router.pasteboardSettingsOpened = 0;
        c.set();
        // The state is changed before the panel opens, and the button is pressed on the banner
        // that results.
        open();
        vm->bannerAction();
        EXPECT_EQ(paster.endStackCalls, c.endStack) << c.name;
        EXPECT_EQ(router.accessibilityRequests, c.accessibilityRequests) << c.name;
        EXPECT_EQ(router.pasteboardSettingsOpened, c.pasteboardSettings) << c.name;
    }
    EXPECT_FALSE(vm->stackProgress()) << "End ended the stack";
}

// The panel over the real paste service: the service hands the focus back (the shell hides the panel in its
// before-keystroke hook) only on a path that posts a keystroke, so the panel's own outcome handling decides the
// rest: a failed paste keeps the panel and refocuses it, an armed stack keeps it open.
class PanelOverPasteService : public ViewModelTest {
protected:
    MemoryPasteboard pasteboard;
    Frontmost front;
    Trust trust;
    Poster poster;
    Authenticator auth;
    ClipboardPreparationCache cache;
    ManualClock clock;
    // Built from references to the members above, so it must stay declared after them: members are
    // initialised in the order of their declaration.
    PasteService service{store, pasteboard, preparer, front, trust, poster, auth, settings, cache, clock};
    QStringList events;

    void makeOverService() {
        vm = std::make_unique<PanelViewModel>(
            store, service, settings, cleaner, preparer, frontmost, router,
            [this] {
                PanelStatus s;
                // Reads the same trust object as the service, so panel and service cannot disagree
                // about the permission.
                s.accessibilityTrusted = trust.trusted;
                return s;
            },
            dates, thumbnails, QTimeZone::utc(), jobs.executor());
        // Only notes the event and does not mark the panel as closed. The callbacks share one
        // list, so their order can be compared and not just their number.
        vm->onClose = [this] { events << QStringLiteral("close"); };
        vm->onRefocus = [this] { events << QStringLiteral("refocus"); };
        vm->onCopied = [this](bool missing) {
            events << (missing ? QStringLiteral("copied, no Accessibility") : QStringLiteral("copied"));
        };
        // Runs ahead of the keystroke and is the one place in this setup where the panel is marked
        // as no longer open.
        service.beforeKeystroke = [this] {
            events << QStringLiteral("hide and hand back the focus");
            vm->setPanelOpen(false);
        };
        // Adds the pasteboard's text at the moment of the keystroke. "keystroke one" therefore
        // proves that the clip was written before the key was posted.
        poster.onPost = [this] { events << QStringLiteral("keystroke ") + QString::fromUtf8(pasteboard.text()); };
        settle();
        open();
    }
};

TEST_F(PanelOverPasteService, ThePanelLeavesBeforeTheKeystrokeOnlyWhenOneIsPosted) {
    const AppRef chat{QStringLiteral("org.example.chat"), QStringLiteral("Chat")};
    settings.value.protectedApps = {chat};
    // Each item serves a case: 1 and 2 can be pasted, 3 is sensitive with a masked title over its
    // real content, and 4 gets no representations below, so it cannot be read.
    store.list = {textItem(1, QStringLiteral("one")), textItem(2, QStringLiteral("two")),
                  sensitive(textItem(3, QStringLiteral("\u2022\u2022\u2022"))), textItem(4, QStringLiteral("gone"))};
    store.reps[1] = text("one");
    store.reps[2] = text("two");
    store.reps[3] = text("SECRET");
    makeOverService();
    struct Case {
        const char* name;
        std::function<void()> press;
        QStringList events;
        // Tells whether the before-keystroke hook ran. It is true for "no Accessibility" although
        // that case closes: no keystroke was tried, so the hook did not run, and onClose merely
        // logs here.
        bool open;
    } cases[] = {
        {"pasted",
         [&] { key(PanelIntent::paste(PasteMode::standard)); },
         {"hide and hand back the focus", "keystroke one", "close"},
         false},
        {"the keystroke could not be posted",
         [&] {
             // The attempt is still recorded as a keystroke. The panel has been hidden by then, so
             // the outcome turns into a copy notice and a close, not a refocus.
             poster.succeed = false;
             key(PanelIntent::paste(PasteMode::standard));
         },
         {"hide and hand back the focus", "keystroke one", "copied", "close"},
         false},
        {"a clip that cannot be read",
         [&] {
             vm->click(3);
             key(PanelIntent::paste(PasteMode::standard));
         },
         {"refocus"},
         true},
        {"authentication refused",
         [&] {
             // Three things meet here: a protected app in front, a sensitive item and a refused
             // authentication. Nothing may be posted, so the panel stays and takes the focus back.
             front.app = chat;
             auth.answer = false;
             vm->click(2);
             key(PanelIntent::paste(PasteMode::original));
         },
         {"refocus"},
         true},
        {"a stack armed",
         [&] {
             vm->commandClick(0);
             vm->commandClick(1);
             key(PanelIntent::of(PanelIntent::Kind::pasteStack));
         },
         {},
         true},
        {"no Accessibility",
         [&] {
             trust.trusted = false;
             // Opened again after the permission is withdrawn, so the panel is not working with
             // the status from before.
             open();
             key(PanelIntent::paste(PasteMode::standard));
         },
         {"copied, no Accessibility", "close"},
         true},
    };
    for (const Case& c : cases) {
        // Earlier cases leave an armed stack, a failing poster or a missing permission behind. The
        // stack has to go before open(), since an armed one replaces the rows that the cases click
        // by number.
        service.endStackWithoutRestoring();
        poster.succeed = true;
        auth.answer = true;
        trust.trusted = true;
        front.app.reset();
        open();
        // After open(), so the list holds only what the press itself causes.
        events.clear();
        c.press();
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(vm->isPanelOpen(), c.open) << c.name;
        EXPECT_FALSE(vm->isAwaitingPaste()) << c.name;
    }
    // The armed stack is what the panel lists.
    service.endStackWithoutRestoring();
    open();
    vm->commandClick(0);
    vm->commandClick(1);
    key(PanelIntent::of(PanelIntent::Kind::pasteStack));
    // The history has four items; only the two in the stack are listed.
    EXPECT_EQ(rowIDs(), (QList<qint64>{1, 2}));
    EXPECT_EQ(vm->stackProgress(), (PasteStackProgress{1, 2}));
}

// Cleaning with the user's rules may take up to their time budgets: the panel stays responsive meanwhile.
class RecordingPreparer final : public PastePreparing {
public:
    // Does the actual preparation, so results are the same as without the recording around it.
    SimplePreparer inner;
    // Guards threads, which is filled from whichever thread prepares and read by the test. Both
    // are mutable because the overridden methods are const.
    mutable std::mutex mutex;
    mutable QList<QThread*> threads;
    PreparedPaste prepare(const ClipItem& item, const QList<ClipRepresentation>& reps, PasteMode mode,
                          const PasteContext& ctx) const override {
        record();
        return inner.prepare(item, reps, mode, ctx);
    }
    PreparedPaste prepareMerged(const QList<ItemWithRepresentations>& items, MultiPasteMode mode,
                                const PasteContext& ctx) const override {
        record();
        return inner.prepareMerged(items, mode, ctx);
    }

private:
    void record() const {
        std::lock_guard lock(mutex);
        threads.append(QThread::currentThread());
    }
};

TEST_F(PanelOverPasteService, APasteIsPreparedOffTheGuiThread) {
    // Declared before the service that keeps using it, so it is destroyed after it.
    RecordingPreparer recording;
    PasteService offThread{store, pasteboard, recording, front, trust, poster, auth, settings, cache, clock};
    // Sends the preparation through the same job runner the view model uses, which is why settle()
    // below can wait for it.
    offThread.preparationExecutor = jobs.executor();
    fillTen();
    for (qint64 id = 1; id <= 10; ++id)
        store.reps[id] = text(QStringLiteral("item %1").arg(id).toUtf8().constData());
    // The view model gets the plain preparer and the service the recording one, so the recorded
    // threads belong to the service's work alone.
    vm = std::make_unique<PanelViewModel>(
        store, offThread, settings, cleaner, preparer, frontmost, router, [] { return PanelStatus{}; }, dates,
        thumbnails, QTimeZone::utc(), jobs.executor());
    vm->onClose = [this] { ++closes; };
    settle();
    open();

    struct Case {
        const char* name;
        std::function<void()> press;
        QByteArray pasted;
    } cases[] = {
        {"one clip", [&] { vm->handle(PanelIntent::paste(PasteMode::standard)); }, "item 1"},
        {"merged clips",
         [&] {
             vm->commandClick(1);
             vm->commandClick(2);
             vm->handle(PanelIntent::paste(PasteMode::standard));
         },
         "item 2+item 3"},
    };
    for (const Case& c : cases) {
        open();
        closes = 0;
        poster.posts = 0;
        recording.threads.clear();
        // A known text that no clip contains. It shows whether the pasteboard has been written
        // yet.
        pasteboard.setText(QStringLiteral("before"));
        c.press();
        // Checked between the press and settle(): neither the pasteboard nor the poster may have
        // been touched at this point.
        EXPECT_EQ(pasteboard.text(), QByteArray("before")) << c.name << ": still being prepared";
        EXPECT_EQ(poster.posts, 0) << c.name;
        // A second key while the paste is being prepared. With ten rows the bottom is row 9, and
        // the cursor must get there at once.
        vm->handle(PanelIntent::of(PanelIntent::Kind::moveToBottom));
        EXPECT_EQ(vm->cursor(), 9) << c.name << ": the panel goes on working";
        settle();
        // Rows 1 and 2 hold items 2 and 3, which the preparer joins with a plus sign for the
        // merged case.
        EXPECT_EQ(pasteboard.text(), c.pasted) << c.name;
        EXPECT_EQ(poster.posts, 1) << c.name;
        EXPECT_EQ(closes, 1) << c.name;
        // One preparation per paste: merged clips are prepared in a single call and not one by
        // one.
        ASSERT_EQ(recording.threads.size(), 1) << c.name;
        // The test itself runs on the GUI thread, so a different thread here means that thread was
        // left free.
        EXPECT_NE(recording.threads[0], QThread::currentThread()) << c.name;
    }
}

} // namespace
