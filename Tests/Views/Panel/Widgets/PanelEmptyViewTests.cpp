/*
 * A PanelEmptyView is checked first for its texts and then for its layout. The first test puts one
 * view through a table of states and compares symbol, title, detail and accessible name. The
 * second builds a narrow view with an unbreakable search text and looks at the fonts and line
 * wrapping of its text blocks.
 */
#include "Views/Panel/QStringPrinter.h"
#include "Views/Panel/Widgets/PanelEmptyView.h"
#include "Views/Panel/Widgets/PanelTextBlock.h"

#include <QAccessible>
#include <QFontInfo>
#include <gtest/gtest.h>

using namespace vimo;

TEST(PanelEmptyView, TextsAsWrittenForEachState) {
    struct Case {
        const char* name;
        PanelEmptyState state;
        QString symbol, title, detail;
    };
    // The detail does not depend on the search text, so the three no-results cases share it.
    const QString noResultsDetail = QStringLiteral("Try fewer letters, or filter with is:image or @Slack.");
    const QList<Case> cases{
        {"empty history", PanelEmptyState::noHistory(), "square.on.square", "Nothing gathered yet",
         "Copy something. It will wait here."},
        {"the root view never shows none", PanelEmptyState::none(), "square.on.square", "Nothing gathered yet",
         "Copy something. It will wait here."},
        {"chip and text", PanelEmptyState::noResults(QStringLiteral("@Slack foo")), "magnifyingglass",
         "No clips match “@Slack foo”", noResultsDetail},
        {"spaces as typed", PanelEmptyState::noResults(QStringLiteral("  two  words ")), "magnifyingglass",
         "No clips match “  two  words ”", noResultsDetail},
        {"markup is text", PanelEmptyState::noResults(QStringLiteral("<b>x</b> &amp;")), "magnifyingglass",
         "No clips match “<b>x</b> &amp;”", noResultsDetail},
    };
    // The same view takes each state in turn, so a text left over from the previous case would
    // fail the next one.
    PanelEmptyView view;
    view.resize(640, 360);
    view.show();
    EXPECT_EQ(view.objectName(), QStringLiteral("panel.empty"));
    for (const Case& c : cases) {
        view.setState(c.state);
        EXPECT_EQ(view.symbolName(), c.symbol) << c.name;
        EXPECT_EQ(view.titleText(), c.title) << c.name;
        EXPECT_EQ(view.detailText(), c.detail) << c.name;
        // One element for screen readers, with both texts.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->text(QAccessible::Name), c.title + ", " + c.detail)
            << c.name;
    }
}

TEST(PanelEmptyView, FilterWordsInTheMonospacedFaceAndNothingCutOff) {
    PanelEmptyView view(PanelEmptyState::noResults(
        QStringLiteral("an-extremely-long-search-text-without-any-spaces-that-cannot-wrap-at-a-word-boundary")));
    // Too narrow for the search text on one line, which forces the title to wrap.
    view.resize(300, 360);
    view.show();
    // The comparison works both ways: the two filter words must be fixed pitch and the other runs
    // must not be. QFontInfo describes the font actually matched, which can differ from the one
    // requested.
    for (const PanelTextBlock::Run& run : view.detailBlock()->runs())
        EXPECT_EQ(QFontInfo(run.font).fixedPitch(), run.text == "is:image" || run.text == "@Slack")
            << run.text.toStdString();
    // A long search wraps inside the view instead of running out of it.
    PanelTextBlock* title = view.titleBlock();
    EXPECT_LE(title->geometry().right(), view.width());
    EXPECT_GT(title->lineCount(title->width()), 1);
    // With less height than its text needs at this width, the last lines would be cut off.
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
}
