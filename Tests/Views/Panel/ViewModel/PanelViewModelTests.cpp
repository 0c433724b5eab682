/*
 * Drives the panel's view model from outside: a test fills the fixture's store, calls make, sends
 * text, keys, clicks or change signals, and reads back rows, cursor, selection, chip and footer.
 * Fetches are queued in jobs and change the list once they run. The effects of type and key can be
 * checked at once, whereas setQuery or an emitted didChange needs settle, or jobs.run where the
 * order of answers matters. Stack progress comes from the paster and puts the model into a mode
 * with a locked list.
 */
#include "Engine/Search/SearchQueryParser.h"
#include "ViewModelFixture.h"

#include <QPointer>

using namespace vimo;
using namespace vimo::test;

namespace {

// Adds nothing to the fixture but gives these tests their own suite name. GoogleTest builds a new
// fixture object for each test, so no store contents or view model carry over.
class PanelViewModelTest : public ViewModelTest {};

TEST_F(PanelViewModelTest, AnAppTokenBecomesAChipOnlyOnceSomethingFollowsIt) {
    store.list = {textItem(1, QStringLiteral("x marks"), QStringLiteral("Notes")),
                  textItem(2, QStringLiteral("x files"), QStringLiteral("Editor"))};
    make();
    type(QStringLiteral("@notes"));
    EXPECT_EQ(vm->appChip(), std::nullopt) << "still being typed";
    EXPECT_EQ(vm->query(), QStringLiteral("@notes"));
    // The space ends the token: it moves out of the field into the chip, and the field is left
    // empty for the free text.
    type(QStringLiteral("@notes "));
    EXPECT_EQ(vm->appChip(), QStringLiteral("notes"));
    EXPECT_EQ(vm->query(), QString());
    type(QStringLiteral("x"));
    // The query joins both places: text from the field, application from the chip. The chip keeps
    // the lower case that was typed and still finds the item from "Notes".
    EXPECT_EQ(vm->searchQuery(), (SearchQuery{QStringLiteral("x"), QStringLiteral("notes"), std::nullopt}));
    EXPECT_EQ(rowIDs(), QList<qint64>{1});
    EXPECT_EQ(store.queries.last(), vm->searchQuery()) << "the fetch asks for what the field and the chip say";

    // Delete on an empty field gives the token back as text, and no chip forms until another character.
    type(QString());
    EXPECT_EQ(vm->keyContext(), (PanelKeyContext{true, false, true}));
    key(PanelIntent::Kind::removeChip);
    EXPECT_EQ(vm->appChip(), std::nullopt);
    EXPECT_EQ(vm->query(), QStringLiteral("@notes"));
    EXPECT_EQ(rowIDs(), QList<qint64>{1}) << "the text still searches within the application";
}

TEST_F(PanelViewModelTest, RemovingAChipWritesANameThePlainFormCannotHoldInQuotes) {
    make();
    // A space, a plus sign or a slash in the name calls for quotes; dots, hyphens, digits and
    // accented letters do not. A name written back without needed quotes would be read as a
    // shorter name plus free text or not at all.
    struct Case {
        QString typed;
        QString chip;
        QString backAsText;
    } cases[] = {
        {QStringLiteral("@notes x"), QStringLiteral("notes"), QStringLiteral("@notes")},
        {QStringLiteral("@\"Google Chrome\" x"), QStringLiteral("Google Chrome"), QStringLiteral("@\"Google Chrome\"")},
        {QStringLiteral("@org.example-app2 x"), QStringLiteral("org.example-app2"),
         QStringLiteral("@org.example-app2")},
        {QStringLiteral("@Caf\u00e9 x"), QStringLiteral("Caf\u00e9"), QStringLiteral("@Caf\u00e9")},
        {QStringLiteral("@\"C++\" x"), QStringLiteral("C++"), QStringLiteral("@\"C++\"")},
        {QStringLiteral("@\"A/B\" x"), QStringLiteral("A/B"), QStringLiteral("@\"A/B\"")},
    };
    for (const Case& c : cases) {
        // Drops the chip as well as the text, so a case does not start with the application of the
        // one before.
        vm->clearQuery();
        type(c.typed);
        ASSERT_EQ(vm->appChip(), c.chip) << c.typed.toStdString();
        EXPECT_EQ(vm->query(), QStringLiteral("x"));
        // The token replaces what the field holds: with chip "notes" and text "x", the field reads
        // "@notes" afterwards and the "x" is gone.
        vm->removeChip();
        settle();
        EXPECT_EQ(vm->query(), c.backAsText) << c.typed.toStdString();
        // The text reads back as the same one application, and a space makes the same chip again.
        EXPECT_EQ(SearchQueryParser::parse(vm->query()).app, c.chip);
        EXPECT_EQ(SearchQueryParser::parse(vm->query()).text, QString());
        type(vm->query() + QLatin1Char(' '));
        EXPECT_EQ(vm->appChip(), c.chip) << c.typed.toStdString();
    }
}

TEST_F(PanelViewModelTest, AQueryChangeLeavesTheListAndEmptiesTheSelection) {
    fillTen();
    make();
    // The cursor goes from 0 to 1. The toggle then selects item 2 and steps on by itself, which is
    // why 2 is expected below.
    key(PanelIntent::Kind::moveDown);
    key(PanelIntent::Kind::toggleSelection);
    ASSERT_TRUE(vm->cursorInList());
    ASSERT_EQ(vm->cursor(), 2);
    type(QStringLiteral("item"));
    EXPECT_FALSE(vm->cursorInList());
    EXPECT_EQ(vm->cursor(), 0);
    EXPECT_TRUE(vm->selection().ids.isEmpty());
    // Counted before the repeated call, because an unchanged list alone would not show that no
    // fetch was started.
    const int fetches = int(store.queries.size());
    vm->setQuery(QStringLiteral("item"));
    settle();
    EXPECT_EQ(store.queries.size(), fetches) << "the same text changes nothing";
}

TEST_F(PanelViewModelTest, AReloadKeepsTheCursorOnItsItemOrClampsIt) {
    fillTen();
    make();
    vm->click(3); // item 4
    ASSERT_EQ(vm->cursorItem()->id, 4);
    // The cases build on each other: each starts with the list and cursor the previous one left,
    // so their order matters. A reload looks for the cursor's item by id first; if it is gone, the
    // index stays, limited to the last row.
    struct Case {
        const char* name;
        std::function<void()> change;
        int cursor;
        std::optional<qint64> item;
    } cases[] = {
        {"moved to another index", [&] { store.list.move(3, 8); }, 8, 4},
        {"moved back", [&] { store.list.move(8, 0); }, 0, 4},
        {"deleted elsewhere: the cursor keeps its index", [&] { store.list.removeAt(0); }, 0, 1},
        {"the list got shorter",
         [&] {
             // By now the list is 1, 2, 3, 5, 6, 7, 8, 9, 10 and the click lands on item 10.
             // Removing four entries from index 5 leaves 1, 2, 3, 5, 6, so index 8 is cut to 4,
             // which is item 6.
             vm->click(8);
             store.list.remove(5, 4);
         },
         4, 6},
        {"the list emptied", [&] { store.list.clear(); }, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        c.change();
        emit store.didChange();
        settle();
        EXPECT_EQ(vm->cursor(), c.cursor) << c.name;
        EXPECT_EQ(vm->cursorItem() ? std::optional(vm->cursorItem()->id) : std::nullopt, c.item) << c.name;
    }
    EXPECT_EQ(vm->preview(), std::nullopt);
    EXPECT_EQ(vm->emptyState(), PanelEmptyState::noHistory());
}

TEST_F(PanelViewModelTest, AReloadKeepsOnlyListedItemsSelected) {
    fillTen();
    make();
    vm->commandClick(2);
    vm->commandClick(5);
    ASSERT_EQ(selected(), (QList<qint64>{3, 6}));
    ASSERT_TRUE(vm->tray());
    // Goes to the store directly, so the view model learns of it through didChange alone.
    store.list.removeIf([](const ClipItem& i) { return i.id == 6; });
    emit store.didChange();
    settle();
    EXPECT_EQ(selected(), QList<qint64>{3});
    // The base is pruned along with the visible ids; a deleted id left there could come back when
    // a range is extended.
    EXPECT_EQ(vm->selection().base, (QSet<qint64>{3}));
    // The anchor is a row index, not an id: 5 was the row of item 6, and it stays although another
    // item now stands there.
    EXPECT_EQ(vm->selection().anchor, 5) << "ids remain, so the anchor stays";
    EXPECT_EQ(vm->tray(), std::nullopt) << "one selected item has no tray";
    // Removing the last selected item empties the selection, and then the anchor goes too.
    store.list.removeIf([](const ClipItem& i) { return i.id == 3; });
    emit store.didChange();
    settle();
    EXPECT_TRUE(vm->selection().ids.isEmpty());
    EXPECT_EQ(vm->selection().anchor, std::nullopt);
}

TEST_F(PanelViewModelTest, HistoryChangesReloadOnlyWhileThePanelIsOpen) {
    fillTen();
    make();
    const int fetches = int(store.queries.size());
    vm->setPanelOpen(false);
    emit store.didChange();
    settle();
    EXPECT_EQ(store.queries.size(), fetches) << "closed: ignored";

    // Opening starts no fetch by itself: none is pending below, and the total rises by one, for
    // the reported change.
    vm->setPanelOpen(true);
    store.list.prepend(textItem(11, QStringLiteral("new")));
    // A change reported on a worker thread is carried to the view model's thread before it reloads.
    std::thread([&] { emit store.didChange(); }).join();
    // The join guarantees that the signal was emitted, yet nothing is queued: the call still waits
    // in this thread's event queue until sendPostedEvents delivers it.
    EXPECT_EQ(jobs.pending(), 0);
    QCoreApplication::sendPostedEvents();
    settle();
    EXPECT_EQ(store.queries.size(), fetches + 1);
    EXPECT_EQ(rowIDs().first(), 11);
}

TEST_F(PanelViewModelTest, StackProgressReloadsWhetherOpenOrNot) {
    fillTen();
    // Set before make, so the model has to read the current value when it is built; no later
    // signal would tell it.
    paster.setStackProgress(PasteStackProgress{1, 2});
    make();
    EXPECT_EQ(vm->stackProgress(), (PasteStackProgress{1, 2})) << "the current value at construction";
    vm->setPanelOpen(false);
    const int fetches = int(store.queries.size());
    paster.setStackProgress(PasteStackProgress{2, 2});
    settle();
    EXPECT_EQ(vm->stackProgress(), (PasteStackProgress{2, 2}));
    // The panel is closed here, so the fetch can only come from the progress, unlike history
    // changes, which are ignored in that state.
    EXPECT_EQ(store.queries.size(), fetches + 1);
}

TEST_F(PanelViewModelTest, OnlyTheNewestFetchIsApplied) {
    store.list = {textItem(1, QStringLiteral("apple")), textItem(2, QStringLiteral("apricot")),
                  textItem(3, QStringLiteral("banana"))};
    make();
    vm->setQuery(QStringLiteral("a"));
    vm->setQuery(QStringLiteral("ap"));
    vm->setQuery(QStringLiteral("apr"));
    // Each changed text queues its own fetch, and none replaces one already waiting. That leaves
    // three answers which can arrive in any order.
    ASSERT_EQ(jobs.pending(), 3);
    EXPECT_TRUE(vm->isFetching());
    // The newest answer first, then the older ones arriving late: they are dropped.
    jobs.run(2);
    EXPECT_EQ(rowIDs(), QList<qint64>{2});
    EXPECT_FALSE(vm->isFetching());
    // A job leaves the queue when it runs, so after job 2 the remaining "a" and "ap" are both
    // reached as index 0. Their answers would list apple as well, if they were applied.
    jobs.run(0);
    jobs.run(0);
    EXPECT_EQ(rowIDs(), QList<qint64>{2});
    EXPECT_EQ(sectionTitles(), QStringList{QStringLiteral("1 result")});

    // An older answer arriving before the newest one is dropped too: the list never shows it.
    vm->setQuery(QStringLiteral("b"));
    vm->setQuery(QStringLiteral("ba"));
    jobs.run(0);
    EXPECT_EQ(rowIDs(), QList<qint64>{2}) << "the answer for \"b\" is not shown";
    // Dropping the answer for "b" must not end the fetching state, because "ba" is still on its
    // way.
    EXPECT_TRUE(vm->isFetching());
    jobs.run(0);
    EXPECT_EQ(rowIDs(), QList<qint64>{3});
}

TEST_F(PanelViewModelTest, TheFetchRunsOffTheGuiThread) {
    fillTen();
    make();
    type(QStringLiteral("item 1"));
    // Without a recorded thread the loop below would check nothing and still pass.
    ASSERT_FALSE(store.fetchThreads.isEmpty());
    for (QThread* thread : store.fetchThreads)
        EXPECT_NE(thread, QThread::currentThread());
}

TEST_F(PanelViewModelTest, AFailedFetchEmptiesTheListUntilAFetchSucceeds) {
    fillTen();
    make();
    // Set after make, so the first load succeeds and there are ten rows for the failure to remove.
    store.failReads = true;
    type(QStringLiteral("item"));
    EXPECT_TRUE(vm->storeFailed());
    EXPECT_TRUE(vm->rows().isEmpty());
    EXPECT_TRUE(vm->sections().isEmpty());
    // A failed search shows the same empty state and footer as one without matches; storeFailed
    // tells the two apart.
    EXPECT_EQ(vm->emptyState(), PanelEmptyState::noResults(QStringLiteral("item")));
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(PanelFooterContext::Kind::noResults));
    store.failReads = false;
    // Recovery needs no new typing: the change signal repeats the fetch with the text still in the
    // field, and "item" matches all ten.
    emit store.didChange();
    settle();
    EXPECT_FALSE(vm->storeFailed());
    EXPECT_EQ(vm->rows().size(), 10);
}

TEST_F(PanelViewModelTest, EmptyStateNamesTheChipAndTheText) {
    make();
    // The store is empty throughout, so the query alone decides the state. A chip is written back
    // as a token and joined to the text by one space: "@notes " gives "@notes", "@notes zzz" stays
    // as typed.
    struct Case {
        QString typed;
        PanelEmptyState state;
    } cases[] = {
        {QString(), PanelEmptyState::noHistory()},
        {QStringLiteral("zzz"), PanelEmptyState::noResults(QStringLiteral("zzz"))},
        {QStringLiteral("@notes "), PanelEmptyState::noResults(QStringLiteral("@notes"))},
        {QStringLiteral("@notes zzz"), PanelEmptyState::noResults(QStringLiteral("@notes zzz"))},
    };
    for (const Case& c : cases) {
        vm->clearQuery();
        type(c.typed);
        EXPECT_EQ(vm->emptyState(), c.state) << c.typed.toStdString();
    }
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(PanelFooterContext::Kind::noResults));
    vm->clearQuery();
    settle();
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(PanelFooterContext::Kind::emptyHistory));
}

TEST_F(PanelViewModelTest, FooterContextAndDefaultModeFollowTheSelectionTheCursorAndTheFrontApp) {
    store.list = {textItem(1, QStringLiteral("one")), sensitive(textItem(2, QStringLiteral("\u2022\u2022\u2022"))),
                  textItem(3, QStringLiteral("https://example.org/?utm_source=x"))};
    store.reps[3] = text("https://example.org/?utm_source=x");
    make();
    using K = PanelFooterContext::Kind;
    // The footer is settled by precedence. Without a selection the cursor's item decides: plain,
    // secret or cleaned. Two selected items override that, and a running stack overrides the
    // selection.
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(K::standard));
    vm->click(1);
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(K::secret));
    vm->click(2);
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(K::cleaned)) << "the link loses its tracking parameter";
    vm->commandClick(0);
    vm->commandClick(2);
    // The first label is the default mode, the second the alternative. They swap when the front
    // application is on the AI list.
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::multi(2, QStringLiteral("Merge"), QStringLiteral("Bundle")));
    // The AI list names the preset identifier; the running copy is known by its desktop id.
    settings.value.aiApps = {AppRef{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")}};
    frontmost.front = AppRef{QStringLiteral("com.slack.Slack"), QStringLiteral("Slack")};
    // Front application and settings are plain values changed without a signal, so the mode has to
    // be worked out at the moment it is asked for.
    EXPECT_EQ(vm->defaultMultiMode(), MultiPasteMode::bundle);
    EXPECT_EQ(vm->footerContext(),
              PanelFooterContext::multi(2, QStringLiteral("Bundle"), QStringLiteral("Plain merge")));
    // With no front application there is nothing to match against the list, and the default falls
    // back to merging.
    frontmost.front.reset();
    EXPECT_EQ(vm->defaultMultiMode(), MultiPasteMode::merge);
    // Both items are still selected here, which shows that the stack takes the footer over from
    // them.
    paster.setStackProgress(PasteStackProgress{1, 2});
    EXPECT_EQ(vm->footerContext(), PanelFooterContext::of(K::stack));
}

TEST_F(PanelViewModelTest, AStackListsOnlyItsClipsAndLocksTheList) {
    fillTen();
    make();
    vm->commandClick(0);
    vm->commandClick(3);
    vm->commandClick(5);
    // What the paster will report for the next multiple paste. Armed for three, it leaves the
    // panel open, as the panel has to show the progress.
    paster.multiOutcome = PasteOutcome::stackArmed(3);
    // The service publishes the progress before it reports the outcome.
    paster.setStackProgress(PasteStackProgress{1, 3});
    key(PanelIntent::Kind::pasteStack);
    ASSERT_EQ(paster.multis.size(), 1);
    EXPECT_EQ(paster.multis[0].mode, MultiPasteMode::stack);
    EXPECT_EQ(closes, 0) << "the panel stays open";
    EXPECT_EQ(sectionTitles(), QStringList{QStringLiteral("Pasting in order")});
    EXPECT_EQ(vm->sections().first().kind, PanelSectionKind::stack);
    // Rows 0, 3 and 5 held items 1, 4 and 6. They are now the whole list, and the selection that
    // named them is used up.
    EXPECT_EQ(rowIDs(), (QList<qint64>{1, 4, 6}));
    EXPECT_TRUE(vm->selection().ids.isEmpty());
    EXPECT_EQ(vm->cursor(), 0);

    // Clicks, selection keys, quick paste and plain arrows do nothing while the stack runs.
    vm->click(2);
    vm->commandClick(1);
    vm->shiftClick(2);
    vm->doubleClick(1);
    for (const PanelIntent& intent :
         {PanelIntent::of(PanelIntent::Kind::moveDown), PanelIntent::of(PanelIntent::Kind::moveToBottom),
          PanelIntent::of(PanelIntent::Kind::extendDown), PanelIntent::of(PanelIntent::Kind::toggleSelection),
          PanelIntent::quickPaste(2)})
        key(intent);
    EXPECT_EQ(vm->cursor(), 0);
    EXPECT_TRUE(vm->selection().ids.isEmpty());
    EXPECT_TRUE(paster.pastes.isEmpty());

    // The cursor follows the progress.
    paster.setStackProgress(PasteStackProgress{3, 3});
    settle();
    // Progress counts from 1 and rows from 0: step 3 of 3 puts the cursor on row 2, and step 1 had
    // put it on row 0.
    EXPECT_EQ(vm->cursor(), 2);
    EXPECT_EQ(vm->cursorItem()->id, 6);

    // The end of the stack brings the history back.
    paster.setStackProgress(std::nullopt);
    // The full history is fetched again, so it is back only after the queue has run.
    settle();
    EXPECT_TRUE(vm->stackItems().isEmpty());
    EXPECT_EQ(sectionTitles(), QStringList{QStringLiteral("Recent")});
    EXPECT_EQ(vm->rows().size(), 10);
}

TEST_F(PanelViewModelTest, MovesClampAndDropTheAnchor) {
    fillTen();
    make();
    // One continuous run. Extending from row 9 to 8 and 7 selects 8, 9, 10, and going back down
    // shrinks it to 9, 10. moveToTop keeps those but drops the anchor, so the next extend starts a
    // second range at row 0 and adds 1 and 2. The toggle takes out item 2 and moves to row 2.
    struct Step {
        PanelIntent::Kind key;
        int cursor;
        QList<qint64> selected;
    } steps[] = {
        {PanelIntent::Kind::moveUp, 0, {}},
        {PanelIntent::Kind::moveToBottom, 9, {}},
        {PanelIntent::Kind::moveDown, 9, {}},
        {PanelIntent::Kind::extendUp, 8, {9, 10}},
        {PanelIntent::Kind::extendUp, 7, {8, 9, 10}},
        {PanelIntent::Kind::extendDown, 8, {9, 10}},
        {PanelIntent::Kind::moveToTop, 0, {9, 10}},
        {PanelIntent::Kind::extendDown, 1, {1, 2, 9, 10}},
        {PanelIntent::Kind::toggleSelection, 2, {1, 9, 10}},
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(vm->cursor(), s.cursor) << int(s.key);
        EXPECT_EQ(selected(), s.selected) << int(s.key);
        EXPECT_TRUE(vm->cursorInList());
    }
    ASSERT_TRUE(vm->tray());
    EXPECT_EQ(vm->tray()->entries.size(), 3);
    EXPECT_TRUE(vm->preview()) << "the cursor item's";
}

TEST_F(PanelViewModelTest, ClicksMoveTheCursorOrEditTheSelection) {
    fillTen();
    make();
    vm->click(4);
    EXPECT_EQ(vm->cursor(), 4);
    EXPECT_TRUE(selected().isEmpty());
    // The range runs from the row clicked before, 4, to 6, both included: items 5, 6 and 7.
    vm->shiftClick(6);
    EXPECT_EQ(selected(), (QList<qint64>{5, 6, 7}));
    vm->click(9);
    EXPECT_EQ(selected(), (QList<qint64>{5, 6, 7, 10})) << "with a selection a click toggles";
    vm->doubleClick(1);
    EXPECT_TRUE(paster.pastes.isEmpty()) << "a double click with a selection does nothing";
    // The nearest indexes outside the ten rows. They must change neither the cursor nor the
    // selection, as the two checks after the loop confirm.
    for (int bad : {-1, 10}) {
        vm->click(bad);
        vm->commandClick(bad);
        vm->shiftClick(bad);
    }
    EXPECT_EQ(vm->cursor(), 9);
    EXPECT_EQ(selected(), (QList<qint64>{5, 6, 7, 10}));
}

TEST_F(PanelViewModelTest, AResetClearsWhatOneOpeningLeft) {
    // The item comes from "Notes", so it is still listed once the chip is in place and can be
    // selected. It is sensitive because a plain one could not be revealed.
    store.list = {sensitive(textItem(1, QStringLiteral("\u2022\u2022\u2022"), QStringLiteral("Notes")))};
    make();
    vm->setCursorItemRevealed(true);
    vm->setQuickLookVisible(true);
    vm->setCleanedShowsOriginal(true);
    type(QStringLiteral("@notes "));
    vm->commandClick(0);
    // Makes sure there is something to clear; it also shows that a query change does not hide a
    // revealed item.
    ASSERT_FALSE(vm->revealedIDs().isEmpty());
    vm->resetSession();
    settle();
    EXPECT_EQ(vm->query(), QString());
    EXPECT_EQ(vm->appChip(), std::nullopt);
    EXPECT_TRUE(vm->selection().ids.isEmpty());
    EXPECT_TRUE(vm->revealedIDs().isEmpty());
    EXPECT_FALSE(vm->isQuickLookVisible());
    EXPECT_FALSE(vm->cleanedShowsOriginal());
    EXPECT_EQ(vm->cursor(), 0);
    EXPECT_FALSE(vm->cursorInList());
}

TEST_F(PanelViewModelTest, OnlyASensitiveCursorItemIsRevealed) {
    store.list = {textItem(1, QStringLiteral("plain")), sensitive(textItem(2, QStringLiteral("\u2022\u2022\u2022")))};
    make();
    vm->setCursorItemRevealed(true);
    // The request is ignored for a plain item, not remembered: the next item is revealed by a call
    // of its own.
    EXPECT_TRUE(vm->revealedIDs().isEmpty());
    vm->click(1);
    vm->setCursorItemRevealed(true);
    EXPECT_EQ(vm->revealedIDs(), QSet<qint64>{2});
    vm->setCursorItemRevealed(false);
    EXPECT_TRUE(vm->revealedIDs().isEmpty());
}

TEST_F(PanelViewModelTest, RowThumbnailsAreDecodedOffTheGuiThreadAndCached) {
    ClipItem image;
    image.id = 7;
    image.kind = ClipKind::image;
    image.title = QStringLiteral("Image");
    store.list = {image};
    // The text flavour comes first, so the loader has to look for an image flavour and cannot take
    // the first entry. Item 8 has no image flavour, and item 9 has no entry.
    store.reps[7] = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), "not an image", 0},
                     ClipRepresentation{QStringLiteral("public.png"), pngBytes(400, 200), 1}};
    store.reps[8] = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), "text only", 0}};
    make();
    EXPECT_EQ(vm->rows().first().icon, PanelRowIcon::thumbnail(7));

    QObject row;
    QList<std::optional<QImage>> got;
    QList<QThread*> deliveredOn;
    auto receive = [&](std::optional<QImage> image) {
        got.append(image);
        deliveredOn.append(QThread::currentThread());
    };
    // Forgets reads made while the model was set up, so that the count below covers this one
    // decode.
    store.representationThreads.clear();
    vm->loadRowThumbnail(7, &row, receive);
    EXPECT_TRUE(got.isEmpty()) << "not cached: decoded on the executor";
    ASSERT_EQ(jobs.pending(), 1);
    settle();
    ASSERT_EQ(got.size(), 1);
    ASSERT_TRUE(got[0]);
    // The size limits the longer side, here the width of a 400 by 200 picture.
    EXPECT_EQ(std::max(got[0]->width(), got[0]->height()), PanelViewModel::kRowThumbnailSize);
    // Decoding happens on a worker, but the callback runs on the caller's thread, where a row may
    // touch its widgets.
    EXPECT_EQ(deliveredOn, QList<QThread*>{QThread::currentThread()});
    ASSERT_EQ(store.representationThreads.size(), 1);
    EXPECT_NE(store.representationThreads[0], QThread::currentThread());

    vm->loadRowThumbnail(7, &row, receive);
    EXPECT_EQ(got.size(), 2) << "cached: at once";
    EXPECT_EQ(jobs.pending(), 0);

    // No image flavour, or no such item: no image, the row keeps its placeholder.
    for (qint64 id : {8, 9}) {
        vm->loadRowThumbnail(id, &row, receive);
        settle();
        EXPECT_EQ(got.last(), std::nullopt) << id;
    }

    // A row gone before the decode ends is not called.
    auto gone = std::make_unique<QObject>();
    int calls = 0;
    // Id 107 is not cached, so the request is queued and the receiver can be destroyed before the
    // answer is ready.
    vm->loadRowThumbnail(7 + 100, gone.get(), [&](std::optional<QImage>) { ++calls; });
    gone.reset();
    settle();
    EXPECT_EQ(calls, 0);

    // The preview's larger image comes synchronously.
    const std::optional<QImage> large = vm->thumbnail(7, 300);
    // No settle is needed before this check. At a limit of 300 the 400 by 200 picture comes out
    // 300 wide.
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width(), 300);
}

TEST_F(PanelViewModelTest, AViewModelGoneBeforeItsFetchEndsIsLeftAlone) {
    fillTen();
    make();
    vm->setQuery(QStringLiteral("item"));
    // The fetch is still queued at this point, so its answer arrives after the model was
    // destroyed.
    vm.reset();
    settle(); // the answer finds no view model and is dropped
    // Getting here without a crash is the whole check; there is no model left to ask.
    SUCCEED();
}

} // namespace
