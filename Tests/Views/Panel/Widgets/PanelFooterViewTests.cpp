/*
 * Footer contexts are checked at two levels: as plain hint data from PanelFooterHints, and as
 * widgets in a PanelFooterView. The data test compares whole footers in written form. The view
 * tests read hints back by accessible name, find the buttons by object name and follow their
 * clicks to the footer's signals. A changed context replaces the bar, so children must be looked
 * up again after setContext().
 */
#include "BelorDesign/Views/BelorKeycap.h"
#include "Views/Panel/QStringPrinter.h"
#include "Views/Panel/Widgets/PanelFooterView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;
using K = PanelFooterContext::Kind;

namespace {

// A hint written as its caps then its label, for comparing whole footers at a glance.
QStringList written(const QList<PanelHint>& hints) {
    QStringList out;
    // The bar separates caps from each other and the space ends them: the caps ⇧ and ↩ with the
    // label Plain become "⇧|↩ Plain".
    for (const PanelHint& h : hints)
        out.append(h.keys.join(QLatin1Char('|')) + QLatin1Char(' ') + h.label);
    return out;
}

} // namespace

TEST(PanelFooterHints, HintsForEveryState) {
    struct Case {
        const char* name;
        PanelFooterContext context;
        // No title is nullopt, which does not compare equal to an empty string.
        std::optional<QString> title;
        QStringList hints;
    };
    // Hint order counts, as the lists are compared whole. For multi(), the number goes into the
    // title, the first label to ↩ and the second to ⌥↩: 12, Merge and Bundle give "12 selected",
    // "↩ Merge" and "⌥|↩ Bundle".
    const QList<Case> cases{
        {"empty history", PanelFooterContext::of(K::emptyHistory), std::nullopt, {}},
        {"no results", PanelFooterContext::of(K::noResults), std::nullopt, {"Esc Clear search"}},
        {"standard",
         PanelFooterContext::of(K::standard),
         std::nullopt,
         {"↩ Paste", "⇧|↩ Plain", "⌘|P Pin", "⇥ Select", "Space Preview"}},
        {"secret",
         PanelFooterContext::of(K::secret),
         std::nullopt,
         {"↩ Paste", "⌥|↩ Paste original", "⌘|P Pin", "Space Preview"}},
        {"cleaned",
         PanelFooterContext::of(K::cleaned),
         std::nullopt,
         {"↩ Paste", "⌥|↩ Paste original", "⇧|↩ Plain", "⌘|P Pin"}},
        {"stack", PanelFooterContext::of(K::stack), std::nullopt, {"⌘|V Paste next", "Esc End stack"}},
        {"two selected for an AI application",
         PanelFooterContext::multi(2, QStringLiteral("Bundle"), QStringLiteral("Plain merge")),
         QStringLiteral("2 selected"),
         {"↩ Bundle", "⌥|↩ Plain merge", "⌘|↩ Stack", "Space Preview", "Esc Clear"}},
        {"twelve selected",
         PanelFooterContext::multi(12, QStringLiteral("Merge"), QStringLiteral("Bundle")),
         QStringLiteral("12 selected"),
         {"↩ Merge", "⌥|↩ Bundle", "⌘|↩ Stack", "Space Preview", "Esc Clear"}},
    };
    for (const Case& c : cases) {
        const PanelFooter f = PanelFooterHints::footer(c.context);
        EXPECT_EQ(f.title, c.title) << c.name;
        EXPECT_EQ(written(f.hints), c.hints) << c.name;
    }
}

TEST(PanelFooterView, ShowsTheHintsOfItsStateAndAlwaysBothButtons) {
    PanelFooterView footer(PanelFooterContext::multi(2, QStringLiteral("Merge"), QStringLiteral("Bundle")));
    footer.resize(640, 36);
    footer.show();
    EXPECT_EQ(footer.height(), 36);
    // Searches the footer afresh on each call, so it reflects the current bar. Accessible names
    // separate caps with a space, not with the bar that written() uses.
    const auto shownHints = [&] {
        QStringList out;
        for (const BelorKeyHint* h : footer.findChildren<BelorKeyHint*>())
            out.append(h->accessibleName());
        return out;
    };
    EXPECT_EQ(shownHints(), (QStringList{"↩ Merge", "⌥ ↩ Bundle", "⌘ ↩ Stack", "Space Preview", "Esc Clear"}));
    QStringList labels;
    // Direct children only, which leaves out labels nested inside the hints.
    for (const QLabel* l : footer.bar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        labels.append(l->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("2 selected"))) << labels.join(", ").toStdString();

    // Standard comes last on purpose: the count of 5 after the loop is for its hints.
    for (const PanelFooterContext& context :
         {PanelFooterContext::of(K::emptyHistory), PanelFooterContext::of(K::standard)}) {
        footer.setContext(context);
        auto* settings = footer.findChild<QAbstractButton*>(QStringLiteral("panel.footer.settings"));
        auto* quit = footer.findChild<QAbstractButton*>(QStringLiteral("panel.footer.quit"));
        ASSERT_TRUE(settings && quit);
        EXPECT_EQ(settings->toolTip(), QStringLiteral("Settings"));
        EXPECT_EQ(quit->toolTip(), QStringLiteral("Quit Vimo"));
        // A click on the button must not take the keyboard focus from where it is.
        EXPECT_EQ(settings->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(settings->shortcut().isEmpty());
        EXPECT_TRUE(quit->shortcut().isEmpty());
    }
    EXPECT_TRUE(shownHints().size() == 5);
    footer.setContext(PanelFooterContext::of(K::emptyHistory));
    // No event loop runs after setContext(), so hints merely queued for deletion while still
    // children of the footer would be found here.
    EXPECT_TRUE(shownHints().isEmpty());
    EXPECT_TRUE(footer.findChildren<QShortcut*>().isEmpty());
}

TEST(PanelFooterView, ButtonsReportTheirActionAndANewStateRebuildsTheBar) {
    PanelFooterView footer;
    footer.show();
    // The spies listen to the footer rather than to its buttons, so they keep counting when the
    // bar is replaced.
    QSignalSpy settings(&footer, &PanelFooterView::settingsRequested);
    QSignalSpy quit(&footer, &PanelFooterView::quitRequested);
    QTest::mouseClick(footer.findChild<QAbstractButton*>(QStringLiteral("panel.footer.settings")), Qt::LeftButton);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(quit.size(), 0);
    QTest::mouseClick(footer.findChild<QAbstractButton*>(QStringLiteral("panel.footer.quit")), Qt::LeftButton);
    EXPECT_EQ(quit.size(), 1);

    BelorKeyHintBar* bar = footer.bar();
    footer.setContext(PanelFooterContext::of(K::standard));
    // Holds on the first call too, because a footer built without a context already stands in the
    // standard state.
    EXPECT_EQ(footer.bar(), bar) << "the same state keeps the bar";
    footer.setContext(PanelFooterContext::of(K::secret));
    // From here the old pointer serves for comparing addresses and must not be dereferenced.
    EXPECT_NE(footer.bar(), bar);
    // The old bar has to leave the footer at once, or the lookup by name below could find its
    // button instead of the new one.
    EXPECT_EQ(footer.findChildren<BelorKeyHintBar*>().size(), 1);
    QTest::mouseClick(footer.findChild<QAbstractButton*>(QStringLiteral("panel.footer.settings")), Qt::LeftButton);
    // One click through the old bar and one through the new.
    EXPECT_EQ(settings.size(), 2) << "the new bar's buttons report too";
}
