/*
 * Checks that a picker shows what its store holds and writes only when the user picks. Each picker
 * gets a pair of functions, one to read the value and one to write it; the tests record the writes
 * and click or type in the combo box as a user would. Refills, refreshes and values without a row
 * must cause no write, since that would change a setting nobody touched.
 */
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Widgets/ChoicePicker.h"

#include "../../Panel/QStringPrinter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

constexpr auto kPickerID = "settings.advanced.echoWindow";

// What a user does: open the list and click a row.
void clickRow(QComboBox* combo, int row) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // A failed assertion leaves this helper only, not the test that called it.
    ASSERT_TRUE(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
}

// A window with one echo-window picker over a stored number that counts the picker's writes.
class ChoicePickerTest : public ::testing::Test {
protected:
    // The window is the parent and deletes the picker. The read function returns stored afresh on
    // each call, so a test can change the value behind the picker's back and then call refresh().
    void build(qint64 value, QList<SettingsChoice<qint64>> choices = EchoWindowOption::choices()) {
        stored = value;
        auto* picker = new ChoicePicker<qint64>(QStringLiteral("Merge repeats within"), std::move(choices),
                                                {[this] { return stored; },
                                                 [this](const qint64& v) {
                                                     writes.append(v);
                                                     if (acceptsWrites)
                                                         stored = v;
                                                 }},
                                                &window);
        picker->setObjectName(QString::fromLatin1(kPickerID));
        window.show();
    }
    ChoicePicker<qint64>* picker() const {
        // Looked up as a plain QWidget by name and then cast, because a class template cannot
        // carry Q_OBJECT, which findChild needs to tell a type apart. Valid only after build().
        return static_cast<ChoicePicker<qint64>*>(window.findChild<QWidget*>(QString::fromLatin1(kPickerID)));
    }
    QComboBox* combo() const { return picker()->comboBox(); }
    void click(int row) { clickRow(combo(), row); }

    QWidget window;
    qint64 stored = 0;
    bool acceptsWrites = true;
    QList<qint64> writes;
};

} // namespace

TEST_F(ChoicePickerTest, AStoredValueNoRowStandsForShowsNoRowAndWritesNothingUntilTheUserPicks) {
    build(7);
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(combo()->count(), 5);
    // No row stands for 7, so the index is -1 and not that of the nearest row.
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_EQ(combo()->currentText(), QString());
    picker()->refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(stored, 7);

    // Rows count from 0 and the choices start at one second, so row 2 stands for 3.
    click(2);
    EXPECT_EQ(writes, (QList<qint64>{3}));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("3 seconds"));
}

TEST_F(ChoicePickerTest, RefillingAndReshowingWriteNothingAndTellNobody) {
    build(2);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("2 seconds"));
    // Attached after build(), so it counts only what the refills and the refresh below emit.
    QSignalSpy indexChanges(combo(), &QComboBox::currentIndexChanged);
    // Refilling a QComboBox moves its index through -1 and the first row; none of that is the user's.
    picker()->setChoices({{5, QStringLiteral("5 seconds")}, {2, QStringLiteral("2 seconds")}});
    EXPECT_EQ(combo()->currentIndex(), 1);
    picker()->setChoices({{10, QStringLiteral("10 seconds")}});
    // The new list has no row for the stored 2. The picker shows none and leaves the value alone,
    // so it can appear again when its row returns.
    EXPECT_EQ(combo()->currentIndex(), -1);
    picker()->setChoices(EchoWindowOption::choices());
    stored = 4; // changed elsewhere
    picker()->refresh();
    EXPECT_EQ(combo()->currentText(), QStringLiteral("4 seconds"));
    EXPECT_EQ(indexChanges.count(), 0);
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(stored, 4);
}

TEST_F(ChoicePickerTest, AUserPickWritesThePickedValueOnce) {
    build(2);
    click(4);
    EXPECT_EQ(writes, (QList<qint64>{5}));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("5 seconds"));
    // The keyboard is a user too: one step up, one write.
    combo()->setFocus();
    // From row 4, which is 5 seconds, one step up reaches row 3 and writes 4.
    QTest::keyClick(combo(), Qt::Key_Up);
    EXPECT_EQ(writes, (QList<qint64>{5, 4}));
}

TEST_F(ChoicePickerTest, AfterAPickTheStoredValueIsShownEvenWhenTheStoreKeptAnother) {
    build(2);
    // The store now records a write but keeps its old value. The click on the first row writes 1,
    // and the picker then reads 2 again and goes back to it.
    acceptsWrites = false;
    click(0);
    EXPECT_EQ(writes, (QList<qint64>{1}));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("2 seconds"));
}

TEST_F(ChoicePickerTest, ACountBetweenTheOptionsShowsTheNearestAndStaysUntilTheUserPicks) {
    std::optional<qint64> days = 4;
    QList<std::optional<qint64>> dayWrites;
    // On the stack although it has a parent: it is destroyed before the fixture's window and
    // removes itself from it. It is declared after days and dayWrites because its functions refer
    // to both.
    ChoicePicker<RetentionOption> retention(
        QStringLiteral("Remove clips older than"), settingsChoices<RetentionOption>(),
        retentionSelection({[&] { return days; }, [&](const std::optional<qint64>& v) { dayWrites.append(v); }}),
        &window);
    window.show();
    // The stored 4 is shown as the closest option, but it stays 4 in the store, as the empty list
    // of writes shows.
    EXPECT_EQ(retention.comboBox()->currentText(), QStringLiteral("1 day"));
    EXPECT_TRUE(dayWrites.isEmpty());
    clickRow(retention.comboBox(), 0);
    EXPECT_EQ(dayWrites, (QList<std::optional<qint64>>{std::nullopt})); // "Never" stores no value
}

TEST_F(ChoicePickerTest, TitlesFromOutsideAreShownAsTheyAre) {
    const QString title = QStringLiteral("<b>Apply</b> to &amp; <i>app</i>");
    const QString appName = QStringLiteral("<img src=\"x\">Slack & Co");
    QList<qint64> picks;
    // The names contain tags, an entity and a bare ampersand. Each must come back character for
    // character, neither rendered nor escaped, also in the accessible name.
    ChoicePicker<qint64> picker(title, {{1, appName}, {2, QStringLiteral("Any app")}},
                                {[] { return qint64(1); }, [&](const qint64& v) { picks.append(v); }}, &window);
    EXPECT_EQ(picker.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(picker.titleLabel()->text(), title);
    EXPECT_EQ(picker.comboBox()->itemText(0), appName);
    EXPECT_EQ(picker.comboBox()->currentText(), appName);
    EXPECT_EQ(picker.comboBox()->accessibleName(), title);
    EXPECT_TRUE(picks.isEmpty());
}
