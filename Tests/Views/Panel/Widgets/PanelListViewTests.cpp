#include "PanelWidgetFixture.h"
#include "Support/EventLoop.h"
#include "Views/Panel/QStringPrinter.h"
#include "Views/Panel/Widgets/PanelListView.h"
#include "Views/Panel/Widgets/PanelRowView.h"
#include "Views/Panel/Widgets/PanelTextBlock.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// A list 360 high (the panel's content area) on screen, with `recent` text rows after `pinned` ones.
class ListFixture : public ::testing::Test {
protected:
    void show(const QList<PanelSection>& sections) {
        list = std::make_unique<PanelListView>(&cache, loader);
        list->resize(640, 360);
        list->setSections(sections);
        list->show();
        QApplication::processEvents();
    }
    static QList<PanelSection> history(int pinned, int recent) {
        QList<ClipItem> pins = textClips(1000, pinned);
        for (ClipItem& p : pins)
            p.isPinned = true;
        QList<PanelSection> s;
        if (pinned)
            s.append(section(PanelSectionKind::pinned, QStringLiteral("Pinned"), pins, 0));
        s.append(section(PanelSectionKind::recent, QStringLiteral("Recent"), textClips(1, recent), pinned));
        return s;
    }
    PanelRowView* row(int index) const {
        return list->findChild<PanelRowView*>(QStringLiteral("panel.row.") + QString::number(index));
    }
    QScrollBar* bar() const { return list->scrollArea()->verticalScrollBar(); }
    // The row's top and bottom in the viewport.
    QPair<int, int> onScreen(int index) const {
        const int top = row(index)->y() - bar()->value();
        return {top, top + PanelRowView::kHeight};
    }
    int viewportHeight() const { return list->scrollArea()->viewport()->height(); }

    ThumbnailCache cache{16'777'216};
    QList<qint64> loads;
    PanelSmallThumbnail::Loader loader = [this](qint64 id, QObject*, auto) { loads.append(id); };
    std::unique_ptr<PanelListView> list;
};

} // namespace

TEST_F(ListFixture, EveryRowOfEverySectionByItsIndexInTheWholeList) {
    show(history(3, 8));
    for (int i = 0; i < 11; ++i) {
        PanelRowView* r = row(i);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->row().index, i);
        EXPECT_EQ(r->sectionKind(), i < 3 ? PanelSectionKind::pinned : PanelSectionKind::recent);
        EXPECT_EQ(r->leadingText(), i < 9 ? QString::number(i + 1) : QString());
        // The spoken position counts over the whole list.
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(r)
                        ->text(QAccessible::Name)
                        .contains(QString::number(i + 1) + QStringLiteral(" of 11")));
    }
    EXPECT_EQ(row(11), nullptr);
    // Headers first, rows below them in order, 28 high and 1 apart.
    QWidget* pinned = list->findChild<QWidget*>(QStringLiteral("panel.section.pinned"));
    QWidget* recent = list->findChild<QWidget*>(QStringLiteral("panel.section.recent"));
    ASSERT_TRUE(pinned && recent);
    EXPECT_EQ(pinned->accessibleName(), QStringLiteral("Pinned"));
    EXPECT_EQ(pinned->y(), 6);
    EXPECT_EQ(row(0)->y(), pinned->y() + pinned->height() + 1);
    EXPECT_EQ(row(1)->y(), row(0)->y() + 29);
    EXPECT_EQ(recent->y(), row(2)->y() + 29);
    EXPECT_EQ(row(3)->y(), recent->y() + recent->height() + 1);
    EXPECT_EQ(row(0)->x(), 6);
    EXPECT_EQ(row(0)->width(), list->scrollArea()->viewport()->width() - 12);

    // A later list without pinned items drops the header and renumbers.
    list->setSections(history(0, 2));
    EXPECT_FALSE(pinned->isVisible());
    EXPECT_EQ(row(0)->sectionKind(), PanelSectionKind::recent);
    EXPECT_EQ(row(2), nullptr);
}

TEST_F(ListFixture, SelectionCursorAndStackMarkTheRows) {
    show(history(0, 6));
    list->setCursor(2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(row(i)->isCursor(), i == 2) << i;
        EXPECT_FALSE(row(i)->showsCheckbox()) << i;
    }
    // Any selection at all turns every row's number into a checkbox.
    PanelSelection selection;
    selection.ids = {row(1)->row().id(), row(4)->row().id()};
    list->setSelection(selection);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(row(i)->showsCheckbox()) << i;
        EXPECT_EQ(row(i)->isChecked(), i == 1 || i == 4) << i;
        EXPECT_EQ(row(i)->leadingText(), QString()) << i;
    }
    list->setSelection({});
    EXPECT_EQ(row(0)->leadingText(), QStringLiteral("1"));

    // A stack at position 3 has pasted the rows 0 and 1.
    list->setStackProgress(PasteStackProgress{3, 6});
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(row(i)->isDone(), i < 2) << i;
        EXPECT_EQ(row(i)->iconSymbol(), i < 2 ? QStringLiteral("checkmark") : QStringLiteral("text.alignleft")) << i;
    }
    list->setStackProgress(std::nullopt);
    EXPECT_FALSE(row(0)->isDone());
}

TEST_F(ListFixture, ACursorChangeBelowScrollsItJustIntoView) {
    show(history(0, 40));
    ASSERT_EQ(bar()->value(), 0);
    list->setCursor(5); // in view: nothing moves
    EXPECT_EQ(bar()->value(), 0);
    list->setCursor(20);
    EXPECT_EQ(onScreen(20).second, viewportHeight()) << "the least movement puts it at the bottom edge";
    const int afterDown = bar()->value();
    list->setCursor(15); // still in view
    EXPECT_EQ(bar()->value(), afterDown);
    list->setCursor(2); // above: it comes in at the top edge
    EXPECT_EQ(onScreen(2).first, 0);
    list->setCursor(39);
    EXPECT_EQ(onScreen(39).second, viewportHeight());
}

TEST_F(ListFixture, OnlyACursorChangeMovesTheList) {
    show(history(2, 40));
    bar()->setValue(300); // the user scrolled
    list->setCursor(0);   // the same cursor again: no change, no movement
    EXPECT_EQ(bar()->value(), 300);
    list->setSections(history(2, 40)); // a reload
    EXPECT_EQ(bar()->value(), 300);
    list->setSelection(PanelSelection{{5}, 0, {}});
    list->setStackProgress(PasteStackProgress{1, 3});
    EXPECT_EQ(bar()->value(), 300);
    // A click on a row in view moves the cursor there without moving the list.
    int visible = -1;
    for (int i = 0; i < 42 && visible < 0; ++i)
        if (onScreen(i).first >= 0 && onScreen(i).second <= viewportHeight())
            visible = i;
    ASSERT_GE(visible, 0);
    list->setCursor(visible);
    EXPECT_EQ(bar()->value(), 300);
}

TEST_F(ListFixture, TheSameItemInTwoSectionsScrollsToTheFirst) {
    QList<PanelSection> s = history(0, 30);
    // Item 25 pinned at the top as well as listed far down.
    ClipItem twice = s[0].rows[25].item;
    PanelSection pinned = section(PanelSectionKind::pinned, QStringLiteral("Pinned"), {twice}, 0);
    for (PanelRow& r : s[0].rows)
        r.index += 1;
    s.prepend(pinned);
    show(s);
    list->setCursor(10);
    bar()->setValue(bar()->maximum()); // the recent copy (index 26) is in view, the pinned one is not
    ASSERT_GE(onScreen(26).first, 0);
    list->setCursor(26);
    EXPECT_EQ(onScreen(0).first, 0) << "scrolled up to the pinned row";
}

TEST_F(ListFixture, ACursorGivenJustBeforeItsSectionsStillScrolls) {
    show(history(0, 3));
    list->setCursor(30); // the reload that brings row 30 follows in the same turn
    list->setSections(history(0, 40));
    EXPECT_EQ(onScreen(30).second, viewportHeight());
    // That once only: a later reload does not scroll again.
    bar()->setValue(0);
    list->setSections(history(0, 40));
    EXPECT_EQ(bar()->value(), 0);
}

TEST_F(ListFixture, ClicksAndMenuChoicesGoOutWithTheRowIndex) {
    show(history(1, 5));
    QSignalSpy plain(list.get(), &PanelListView::clicked);
    QSignalSpy command(list.get(), &PanelListView::commandClicked);
    QSignalSpy shift(list.get(), &PanelListView::shiftClicked);
    QSignalSpy twice(list.get(), &PanelListView::doubleClicked);
    QTest::mouseClick(row(3), Qt::LeftButton, Qt::NoModifier, QPoint(40, 14));
    QTest::mouseClick(row(4), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 14));
    QTest::mouseClick(row(5), Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 14));
    QTest::mouseDClick(row(2), Qt::LeftButton, Qt::NoModifier, QPoint(40, 14));
    ASSERT_GE(plain.size(), 1);
    EXPECT_EQ(plain.first().first().toInt(), 3);
    ASSERT_EQ(command.size(), 1);
    EXPECT_EQ(command.first().first().toInt(), 4);
    ASSERT_EQ(shift.size(), 1);
    EXPECT_EQ(shift.first().first().toInt(), 5);
    ASSERT_EQ(twice.size(), 1);
    EXPECT_EQ(twice.first().first().toInt(), 2);
}

TEST_F(ListFixture, ContextMenuEntriesAreAllEnabledAndBindNoKey) {
    ClipItem pinnedSecret = secretClip(50, QStringLiteral("••••"));
    pinnedSecret.isPinned = true;
    show({section(PanelSectionKind::pinned, QStringLiteral("Pinned"), {pinnedSecret}, 0),
          section(PanelSectionKind::recent, QStringLiteral("Recent"), textClips(1, 3), 1)});
    QSignalSpy chosen(list.get(), &PanelListView::menuActionChosen);

    const auto open = [&](int index) {
        const QPoint at = row(index)->mapToGlobal(QPoint(40, 14));
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(40, 14), at);
        QApplication::sendEvent(row(index), &e);
        return list->openMenu();
    };
    QMenu* menu = open(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList labels;
    for (QAction* a : menu->actions()) {
        labels.append(a->isSeparator() ? QStringLiteral("—") : a->text());
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"Paste  ↩", "Paste as Plain Text  ⇧↩", "Copy  ⌘C", "—", "Unpin  ⌘P", "Not a Secret",
                                   "Quick Look  Space", "—", "Delete  ⌘⌫"}));
    EXPECT_TRUE(list->findChildren<QShortcut*>().isEmpty());

    // The keys the labels mention do nothing in the menu: they are the panel's, not the menu's.
    for (const auto& [key, modifiers] :
         QList<QPair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_C, Qt::ControlModifier},
                                                      {Qt::Key_P, Qt::ControlModifier},
                                                      {Qt::Key_Backspace, Qt::ControlModifier},
                                                      {Qt::Key_Return, Qt::ShiftModifier},
                                                      {Qt::Key_Space, Qt::NoModifier}}) {
        QTest::keyClick(menu, key, modifiers);
        EXPECT_TRUE(chosen.isEmpty()) << QKeySequence(key | modifiers).toString().toStdString();
    }

    // Choosing an entry reports its action with the row it was opened on.
    menu = open(2);
    ASSERT_NE(menu, nullptr);
    QAction* markSensitive = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Mark as Sensitive"))
            markSensitive = a;
    ASSERT_NE(markSensitive, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(markSensitive).center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().at(0).value<PanelMenuAction>(), PanelMenuAction::markSensitive);
    EXPECT_EQ(chosen.first().at(1).toInt(), 2);
    EXPECT_TRUE(spinUntil([&] { return list->openMenu() == nullptr; }));
}

TEST_F(ListFixture, FilterHintWhileASearchIsActive) {
    show(history(0, 3));
    QWidget* hintRow = list->findChild<QWidget*>(QStringLiteral("panel.filterHint"));
    ASSERT_NE(hintRow, nullptr);
    EXPECT_EQ(list->filterHint()->text(), QStringLiteral("Filter with is:image, is:link or @app"));
    // The three filter words are in the monospaced face.
    for (const PanelTextBlock::Run& run : list->filterHint()->runs())
        EXPECT_EQ(QFontInfo(run.font).fixedPitch(),
                  run.text == "is:image" || run.text == "is:link" || run.text == "@app")
            << run.text.toStdString();
    const QList<QPair<SearchQuery, bool>> cases{
        {{}, false},
        {{QStringLiteral("git"), std::nullopt, std::nullopt}, true},
        {{QString(), QStringLiteral("Slack"), std::nullopt}, true},
        {{QString(), std::nullopt, ClipKind::image}, true},
    };
    for (const auto& [query, shown] : cases) {
        list->setSearchQuery(query);
        EXPECT_EQ(hintRow->isVisible(), shown) << query.text.toStdString();
    }
}

TEST_F(ListFixture, ARowThatStaysListedKeepsItsViewAndItsThumbnail) {
    QList<ClipItem> items{imageClip(7), clip(8, ClipKind::text, QStringLiteral("a"))};
    show({section(PanelSectionKind::recent, QStringLiteral("Recent"), items, 0)});
    PanelRowView* image = row(0);
    ASSERT_NE(image->thumbnail(), nullptr);
    EXPECT_EQ(loads, QList<qint64>{7});
    // A reload that moves the image down one row.
    items.prepend(clip(9, ClipKind::text, QStringLiteral("new")));
    list->setSections({section(PanelSectionKind::recent, QStringLiteral("Recent"), items, 0)});
    QApplication::processEvents();
    EXPECT_EQ(row(1), image);
    EXPECT_EQ(loads, QList<qint64>{7}) << "no second load for the same item";
}

TEST_F(ListFixture, ThumbnailsLoadOffTheGuiThreadAndArriveLater) {
    QSemaphore release;
    std::atomic<int> decodes = 0;
    const QByteArray png = pictureBytes(QSize(800, 600), Qt::darkGreen, Qt::darkGreen);
    loader = threadedLoader(cache, [&](qint64) -> std::optional<QByteArray> {
        release.acquire(); // the worker waits; the GUI thread must not
        ++decodes;
        return png;
    });
    QList<ClipItem> items{imageClip(1), imageClip(2)};
    items.append(textClips(10, 60));
    items.append(imageClip(99)); // far down, out of view
    show({section(PanelSectionKind::recent, QStringLiteral("Recent"), items, 0)});

    // The rows are up and answer while both decodes wait.
    EXPECT_TRUE(spinUntil([&] { return row(0)->thumbnail()->isLoading() && row(1)->thumbnail()->isLoading(); }));
    EXPECT_FALSE(row(0)->thumbnail()->image().has_value());
    list->setCursor(1);
    EXPECT_TRUE(row(1)->isCursor());
    EXPECT_FALSE(row(62)->thumbnail()->isLoading()) << "a row out of sight asks for nothing";

    release.release(2);
    EXPECT_TRUE(spinUntil([&] { return row(0)->thumbnail()->image() && row(1)->thumbnail()->image(); }));
    EXPECT_EQ(decodes, 2);
    const QImage drawn = row(0)->grab().toImage();
    const QPoint centre = row(0)->thumbnail()->geometry().center();
    EXPECT_EQ(drawn.pixelColor(centre), QColor(Qt::darkGreen));

    // Scrolled into view, the last row loads too.
    list->setCursor(62);
    release.release();
    EXPECT_TRUE(spinUntil([&] { return row(62)->thumbnail()->image().has_value(); }));
    QThreadPool::globalInstance()->waitForDone();
}

namespace {

// 200 result rows of long titles, each with a highlighted word, after a pinned section of `pinned` rows; `first`
// is the first item id, so that another `first` lists other items in the same views.
QList<PanelSection> results(qint64 first, int pinned = 0) {
    QList<PanelSection> s;
    if (pinned) {
        QList<ClipItem> pins = textClips(first + 1000, pinned);
        for (ClipItem& p : pins)
            p.isPinned = true;
        s.append(section(PanelSectionKind::pinned, QStringLiteral("Pinned"), pins, 0));
    }
    PanelSection r{PanelSectionKind::results, QStringLiteral("200 results"), {}};
    for (int i = 0; i < 200; ++i) {
        const ClipItem item =
            clip(first + i, ClipKind::text,
                 QStringLiteral("git commit --amend report number %1 of a title far too long to fit in a row, %2")
                     .arg(i)
                     .arg(first));
        r.rows.append(row(item, pinned + i, {{4, 10}, {19, 25}}));
    }
    s.append(r);
    return s;
}

// A long list: only the views at and near the visible part show, each at its place in the list; every other row
// still has its view, hidden, and answers screen readers as a row scrolled out of sight.
class LongListFixture : public ListFixture {
protected:
    // The part of the content in the viewport.
    QRect visiblePart() const { return QRect(0, bar()->value(), list->width(), viewportHeight()); }
    int rowCount() const {
        int n = 0;
        for (const PanelSection& s : list->sections())
            n += int(s.rows.size());
        return n;
    }
    // Every row in view is shown at its place and shows its row of the list; rows a whole viewport or more out
    // of view are not shown.
    void expectPlacedAsListed(const char* when) {
        SCOPED_TRACE(when);
        const QRect seen = visiblePart();
        QList<PanelRow> rows;
        for (const PanelSection& s : list->sections())
            rows.append(s.rows);
        int shown = 0;
        for (int i = 0; i < rowCount(); ++i) {
            PanelRowView* r = row(i);
            ASSERT_NE(r, nullptr) << i;
            EXPECT_EQ(r->row(), rows.at(i)) << i;
            const QRect place = list->rowRect(i);
            if (place.intersects(seen)) {
                EXPECT_TRUE(r->isVisible()) << i;
                EXPECT_EQ(r->QWidget::geometry(), place) << i;
            }
            if (place.bottom() < seen.top() - seen.height() || place.top() > seen.bottom() + seen.height()) {
                EXPECT_FALSE(r->isVisible()) << i;
            }
            shown += r->isVisible() ? 1 : 0;
        }
        EXPECT_LT(shown, 2 * viewportHeight() / PanelRowView::kHeight) << "only the rows near the visible part";
        // Consecutive rows 29 apart down the list, whether placed or not.
        for (int i = 1; i < rowCount(); ++i)
            if (row(i)->sectionKind() == row(i - 1)->sectionKind()) {
                EXPECT_EQ(list->rowRect(i).top(), list->rowRect(i - 1).top() + PanelRowView::kHeight + 1) << i;
            }
    }
};

} // namespace

TEST_F(LongListFixture, TheCursorScrollsIntoViewAndTheRowsAroundItShow) {
    show(results(1, 3));
    expectPlacedAsListed("opened");
    // The list is as long as all its rows: the last one can be scrolled to the bottom edge.
    EXPECT_EQ(bar()->maximum(), list->rowRect(202).bottom() + 1 + 6 - viewportHeight());

    // Down, far down, back up, to the end and to the top: each time just into view, by the least movement.
    for (const int cursor : {20, 150, 140, 202, 0, 101}) {
        const int before = bar()->value();
        const QRect place = list->rowRect(cursor);
        const bool wasInView = visiblePart().contains(place);
        list->setCursor(cursor);
        const int top = row(cursor)->y() - bar()->value();
        if (wasInView)
            EXPECT_EQ(bar()->value(), before) << cursor;
        else
            EXPECT_TRUE(top == 0 || top + PanelRowView::kHeight == viewportHeight()) << cursor << " at " << top;
        EXPECT_TRUE(row(cursor)->isVisible()) << cursor;
        EXPECT_TRUE(row(cursor)->isCursor()) << cursor;
        expectPlacedAsListed(qPrintable(QStringLiteral("cursor %1").arg(cursor)));
    }

    // The user's own scroll shows the rows that come into view.
    bar()->setValue(2000);
    expectPlacedAsListed("scrolled by the user");
    // A click lands on the row drawn under the pointer.
    QSignalSpy clicks(list.get(), &PanelListView::clicked);
    const QPoint inViewport(100, viewportHeight() / 2);
    auto* under = qobject_cast<PanelRowView*>(list->scrollArea()->viewport()->childAt(inViewport));
    ASSERT_NE(under, nullptr);
    const int expected = under->row().index;
    EXPECT_TRUE(list->rowRect(expected).contains(inViewport + QPoint(0, bar()->value())));
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier,
                      under->mapFrom(list->scrollArea()->viewport(), inViewport));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().toInt(), expected);
}

TEST_F(LongListFixture, ANewListShowsItsRowsWhereTheListStands) {
    show(results(1));
    list->setCursor(120);
    const int scrolled = bar()->value();
    // Other items in the same views, then the same again with one pinned row more: the list stays where it is
    // and shows the new rows there.
    list->setSections(results(5001));
    EXPECT_EQ(bar()->value(), scrolled);
    expectPlacedAsListed("other items");
    list->setSections(results(5001, 1));
    EXPECT_EQ(bar()->value(), scrolled);
    expectPlacedAsListed("a pinned section above");
    // A shorter list pulls the list up to its end.
    list->setSections(history(0, 5));
    EXPECT_EQ(bar()->maximum(), 0);
    EXPECT_EQ(bar()->value(), 0);
    expectPlacedAsListed("a short list");
    for (PanelRowView* spare : list->findChildren<PanelRowView*>())
        if (spare->objectName().isEmpty()) {
            EXPECT_FALSE(spare->isVisible());
        }
    // And a long one again after it, scrolled by the cursor.
    list->setSections(results(9001));
    list->setCursor(180);
    expectPlacedAsListed("long again");
}

TEST_F(LongListFixture, ScreenReadersFindEveryRowInOrder) {
    show(results(1, 2));
    QAccessibleInterface* content = QAccessible::queryAccessibleInterface(list->scrollArea()->widget());
    ASSERT_NE(content, nullptr);
    QList<PanelRowView*> found;
    for (int i = 0; i < content->childCount(); ++i)
        if (auto* r = qobject_cast<PanelRowView*>(content->child(i)->object()); r && !r->objectName().isEmpty())
            found.append(r);
    ASSERT_EQ(found.size(), 202);
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->row().index < b->row().index; });
    for (int i = 0; i < 202; ++i) {
        EXPECT_EQ(found.at(i), row(i));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row(i));
        EXPECT_TRUE(a->text(QAccessible::Name).contains(QString::number(i + 1) + QStringLiteral(" of 202"))) << i;
        EXPECT_FALSE(a->state().invisible) << i << " shown or not, a row of the list";
        // At its place in the list, in view or not.
        const QRect place = list->rowRect(i);
        EXPECT_EQ(a->rect(), QRect(list->scrollArea()->widget()->mapToGlobal(place.topLeft()), place.size())) << i;
    }
    // The cursor far down is the selected row.
    list->setCursor(190);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row(190))->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(row(3))->state().selected);
}

// What a row draws, with its children, over nothing.
QImage drawn(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(LongListFixture, ARowScrolledIntoViewDrawsAsAFreshOne) {
    show(results(1));
    // The views first show other rows (and fit other titles), then take the new list while most are hidden.
    list->setCursor(199);
    list->setCursor(0);
    list->setSections(results(7001, 2));
    PanelSelection selection;
    selection.ids = {7001 + 150};
    for (const int index : {2, 100, 152, 201}) {
        list->setCursor(index);
        list->setSelection(selection);
        QApplication::processEvents();
        PanelRowView* shown = row(index);
        ASSERT_TRUE(shown->isVisible()) << index;

        PanelRowView fresh(&cache, loader);
        fresh.setRow(shown->row(), shown->sectionKind(), 202);
        fresh.setMarks(shown->isCursor(), shown->showsCheckbox(), shown->isChecked(), shown->isDone());
        fresh.resize(shown->size());
        EXPECT_EQ(fresh.accessibleName(), shown->accessibleName()) << index;
        EXPECT_EQ(fresh.geometry(fresh.width()).shownTitle, shown->geometry(shown->width()).shownTitle) << index;
        EXPECT_EQ(drawn(fresh), drawn(*shown)) << index;
    }
}
