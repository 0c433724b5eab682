/*
 * Follows the Escape key through the panel's layers and covers two other keys, Quick Look and
 * settings. The main test builds up a state, presses Escape once per layer and checks all the
 * layers after each press, so a press that undoes too much fails as surely as one that does
 * nothing. The fake paster stands behind the stack, and the fixture counts how often the panel
 * closes.
 */
#include "ViewModelFixture.h"

using namespace vimo;
using namespace vimo::test;

namespace {

class PanelEscapeTest : public ViewModelTest {};

// Each press undoes one layer, innermost first, and only the last closes the panel. A stack and a selection never
// meet (arming a stack clears the selection), so each sequence has one of them.
TEST_F(PanelEscapeTest, EachEscapeUndoesOneLayerAndTheLastClosesThePanel) {
    fillTen();
    make();
    struct Layer {
        const char* name;
        std::function<bool()> gone;
    };
    // Each predicate reads the view model when it is called, so the same Layer serves before and
    // after a press.
    const Layer quickLook{"Quick Look", [&] { return !vm->isQuickLookVisible(); }};
    const Layer stack{"the paste stack", [&] { return !vm->stackProgress() && vm->stackItems().isEmpty(); }};
    const Layer selection{"the selection", [&] { return vm->selection().ids.isEmpty() && !vm->tray(); }};
    const Layer search{"the search", [&] { return vm->query().isEmpty() && !vm->appChip(); }};
    // Depends on the close count being set back to 0 before each case.
    const Layer panel{"the panel", [&] { return closes == 1; }};
    auto filteredSelection = [&] {
        type(QStringLiteral("@editor item"));
        ASSERT_EQ(vm->appChip(), QStringLiteral("editor"));
        vm->commandClick(1);
        vm->commandClick(2);
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QList<Layer> layers;
    } cases[] = {
        {"Quick Look over a filtered multi-selection",
         [&] {
             filteredSelection();
             key(PanelIntent::Kind::toggleQuickLook);
         },
         {quickLook, selection, search, panel}},
        {"Quick Look over a filtered paste stack",
         [&] {
             filteredSelection();
             // The outcome and the progress have to be in place before the key is sent, because
             // the fake answers with them.
             paster.multiOutcome = PasteOutcome::stackArmed(2);
             paster.setStackProgress(PasteStackProgress{1, 2});
             key(PanelIntent::Kind::pasteStack);
             key(PanelIntent::Kind::toggleQuickLook);
         },
         {quickLook, stack, search, panel}},
        {"a search alone", [&] { type(QStringLiteral("item")); }, {search, panel}},
        {"nothing", [] {}, {panel}},
    };
    for (const Case& c : cases) {
        closes = 0;
        open();
        c.setUp();
        // A layer missing from the start would count as undone without any key press.
        for (const Layer& layer : c.layers)
            ASSERT_FALSE(layer.gone()) << c.name << ": " << layer.name << " is there to start with";
        for (qsizetype i = 0; i < c.layers.size(); ++i) {
            key(PanelIntent::Kind::escape);
            // After press i the layers 0 to i must be gone and the later ones still there: after
            // the second of four presses, two are gone and two remain.
            for (qsizetype j = 0; j < c.layers.size(); ++j)
                EXPECT_EQ(c.layers[j].gone(), j <= i) << c.name << ", press " << i + 1 << ": " << c.layers[j].name;
        }
    }
    // One case arms a stack, and its Escape ends it once; presses in the other cases must not
    // reach the paster.
    EXPECT_EQ(paster.endStackCalls, 1);
}

TEST_F(PanelEscapeTest, QuickLookNeedsACursorItem) {
    make();
    key(PanelIntent::Kind::toggleQuickLook);
    EXPECT_FALSE(vm->isQuickLookVisible()) << "an empty list has nothing to look at";
    store.list = {textItem(1, QStringLiteral("one"))};
    // The list is fetched again after this signal; settle() lets that finish so that the cursor
    // has an item.
    emit store.didChange();
    settle();
    key(PanelIntent::Kind::toggleQuickLook);
    EXPECT_TRUE(vm->isQuickLookVisible());
    key(PanelIntent::Kind::toggleQuickLook);
    EXPECT_FALSE(vm->isQuickLookVisible());
}

TEST_F(PanelEscapeTest, TheSettingsKeyOpensGeneralAndClosesThePanel) {
    make();
    key(PanelIntent::Kind::openSettings);
    // The request names no section, and the panel closes without an Escape.
    EXPECT_EQ(router.settingsOpened, QList<std::optional<SettingsSection>>{std::nullopt});
    EXPECT_EQ(closes, 1);
}

} // namespace
