/*
 * Tests the sheet that asks on first run whether updates may be checked automatically, and the
 * view model behind it. An answer travels from a button, key or window close through the view
 * model into the defaults store, and then to the completion callback. A fake store keeps the
 * values, logs the order of writes and can be told to fail, so the tests see both what was saved
 * and when. Whether the sheet is due again is read back from that same store.
 */
#include "BelorUpdater/Views/FirstRunConsentSheet.h"
#include "UpdaterFakes.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// The two keys in the store: the answer itself, and the mark that an answer was given. They are
// separate because "false" is a real answer and differs from not having been asked.
const QString kChoice = QStringLiteral("BelorUpdater.automaticallyChecks");
const QString kRecorded = QStringLiteral("BelorUpdater.firstRunConsentRecorded");
// Markup, quotes and outer spaces, all of which must come through as written.
const QString kOddName = QStringLiteral("  <b>Vimo</b> & \"Co\u2019s\" ");

// Builds a sheet over a given store and collects its answers. The completion callback captures
// this object's address, so a Sheet must stay where it was built.
struct Sheet {
    explicit Sheet(std::shared_ptr<FakeUpdaterDefaults> store, QString appName = kOddName)
        : defaults(std::move(store)), sheet(std::make_unique<FirstRunConsentViewModel>(defaults, std::move(appName)),
                                            [this](bool choice) { completions << choice; }) {
        // Looked up by object name; findChild gives null when a name is missing, which the first
        // test asserts against before the pointers are used.
        title = sheet.findChild<QLabel*>("updates.consent.title");
        body = sheet.findChild<QLabel*>("updates.consent.body");
        decline = sheet.findChild<QPushButton*>("updates.consent.decline");
        accept = sheet.findChild<QPushButton*>("updates.consent.accept");
    }
    // The order of these members matters. The store is set first because the view model is built
    // from it, and the list comes before the sheet so that it exists for as long as the sheet can
    // call back.
    std::shared_ptr<FakeUpdaterDefaults> defaults;
    QList<bool> completions;
    FirstRunConsentSheet sheet;
    QLabel* title = nullptr;
    QLabel* body = nullptr;
    QPushButton* decline = nullptr;
    QPushButton* accept = nullptr;
};

} // namespace

TEST(FirstRunConsentSheetTest, TextsInsertTheApplicationNameVerbatimAsPlainText) {
    Sheet s(std::make_shared<FakeUpdaterDefaults>());
    ASSERT_TRUE(s.title && s.body && s.decline && s.accept);
    const FirstRunConsentViewModel& model = s.sheet.viewModel();
    // The space after "Keep" and the two at the start of the name give three in a row: nothing is
    // trimmed or escaped.
    EXPECT_EQ(model.title(), "Keep   <b>Vimo</b> & \"Co\u2019s\"  up to date automatically?");
    EXPECT_EQ(model.body(), "  <b>Vimo</b> & \"Co\u2019s\"  can check for updates in the background and install them "
                            "the next time you quit the app. You can change this later in Settings.");
    EXPECT_EQ(s.title->text(), model.title());
    EXPECT_EQ(s.body->text(), model.body());
    EXPECT_EQ(s.title->textFormat(), Qt::PlainText);
    EXPECT_EQ(s.body->textFormat(), Qt::PlainText);
    EXPECT_EQ(s.decline->text(), "No");
    EXPECT_EQ(s.accept->text(), "Yes, Automatically");
    EXPECT_TRUE(s.accept->isDefault());
    EXPECT_TRUE(s.sheet.viewModel().shouldShow());
}

TEST(FirstRunConsentSheetTest, EachAnswerStoresTheChoiceThenTheFlagThenTellsTheHost) {
    // Every way to answer that is tested. Escape and closing the window count as No, so leaving
    // the sheet is an answer too and is stored as one.
    enum class How { clickNo, escape, closeWindow, clickYes, returnKey, returnWithNoFocused };
    struct Case {
        const char* name;
        How how;
        bool choice;
    } cases[] = {
        {"No", How::clickNo, false},
        {"Escape", How::escape, false},
        {"closing the window", How::closeWindow, false},
        {"Yes, Automatically", How::clickYes, true},
        {"Return", How::returnKey, true},
        {"Return while No has the focus", How::returnWithNoFocused, true},
    };
    for (const Case& c : cases) {
        // A new store for each case, because a recorded answer would carry over and add to the
        // list of writes.
        Sheet s(std::make_shared<FakeUpdaterDefaults>());
        s.sheet.show();
        switch (c.how) {
        case How::clickNo:
            QTest::mouseClick(s.decline, Qt::LeftButton);
            break;
        case How::escape:
            QTest::keyClick(&s.sheet, Qt::Key_Escape);
            break;
        case How::closeWindow:
            s.sheet.close();
            break;
        case How::clickYes:
            QTest::mouseClick(s.accept, Qt::LeftButton);
            break;
        case How::returnKey:
            QTest::keyClick(&s.sheet, Qt::Key_Return);
            break;
        case How::returnWithNoFocused:
            // In an ordinary dialog a focused push button can take Return for itself. Here Return
            // must still mean Yes, even when it is sent to the No button.
            s.decline->setFocus();
            QTest::keyClick(s.decline, Qt::Key_Return);
            break;
        }
        // The order is part of the contract: with the choice written first, the flag cannot be
        // present without an answer to go with it.
        EXPECT_EQ(s.defaults->writes, QStringList({kChoice, kRecorded})) << c.name;
        EXPECT_EQ(s.defaults->values.value(kChoice), c.choice ? "true" : "false") << c.name;
        EXPECT_EQ(s.defaults->values.value(kRecorded), "true") << c.name;
        // The list holds exactly one entry, so closing the sheet after a button click does not
        // report a second answer.
        EXPECT_EQ(s.completions, QList<bool>{c.choice}) << c.name;
        EXPECT_FALSE(s.sheet.viewModel().shouldShow()) << c.name;
        EXPECT_FALSE(s.sheet.isVisible()) << c.name;
        EXPECT_EQ(s.sheet.result(), c.choice ? QDialog::Accepted : QDialog::Rejected) << c.name;
    }
}

// Only a readable "true" keeps the sheet away. Missing, false, malformed and unreadable values all
// lead to asking again.
TEST(FirstRunConsentSheetTest, ShouldShowUntilTrueIsRecorded) {
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        bool unreadable;
        bool shouldShow;
    } cases[] = {
        {"never written", std::nullopt, false, true},   {"recorded", QByteArray("true"), false, false},
        {"false", QByteArray("false"), false, true},    {"not a Bool", QByteArray("recorded"), false, true},
        {"unreadable", QByteArray("true"), true, true},
    };
    for (const Case& c : cases) {
        auto defaults = std::make_shared<FakeUpdaterDefaults>();
        if (c.stored)
            defaults->values.insert(kRecorded, *c.stored);
        // The stored value is "true" here as well, so this case shows that a failed read is not
        // taken as consent already recorded.
        if (c.unreadable)
            defaults->unreadable.insert(kRecorded);
        EXPECT_EQ(FirstRunConsentViewModel(defaults, "Vimo").shouldShow(), c.shouldShow) << c.name;
    }
}

TEST(FirstRunConsentSheetTest, AnAnswerThatCannotBeStoredIsNotRecordedAsGiven) {
    auto defaults = std::make_shared<FakeUpdaterDefaults>();
    defaults->failWrites = true;
    FirstRunConsentViewModel model(defaults, "Vimo");
    // The failure is returned to the caller, and since the flag is absent the question stays open.
    EXPECT_FALSE(model.acceptOrDecline(true));
    EXPECT_TRUE(model.shouldShow());
    EXPECT_FALSE(defaults->values.contains(kRecorded));
    // The same model can be asked again once the store works, so a failed attempt leaves no
    // lasting mark in it.
    defaults->failWrites = false;
    EXPECT_TRUE(model.acceptOrDecline(false));
    EXPECT_FALSE(model.shouldShow());
}

TEST(FirstRunConsentSheetTest, TheSheetIsAsTallAsItsTextAtAWidthWithinTheBounds) {
    // A name that fits on a line and one that forces wrapping, as the height must follow the text
    // while the width stays between 420 and 520.
    for (const QString& name : {QStringLiteral("Vimo"), QStringLiteral("A Rather Long Application Name That Goes On "
                                                                       "And On Well Past A Single Line Of Text")}) {
        Sheet s(std::make_shared<FakeUpdaterDefaults>(), name);
        s.sheet.show();
        EXPECT_GE(s.sheet.width(), 420) << qPrintable(name);
        EXPECT_LE(s.sheet.width(), 520) << qPrintable(name);
        // heightForWidth gives the height the wrapped text needs at the label's actual width;
        // anything lower would cut off lines.
        for (QLabel* label : {s.title, s.body})
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << qPrintable(name);
        // The last button keeps a margin of 24 to the right and below. In a sheet 420 wide its
        // right edge may be at 396 at most.
        EXPECT_LE(s.accept->geometry().right(), s.sheet.width() - 24) << qPrintable(name);
        EXPECT_LE(s.accept->geometry().bottom(), s.sheet.height() - 24) << qPrintable(name);
    }
}
