/*
 * Drives the box where a rule is tried on a sample, using real key presses and clicks. Typed text
 * goes from the field through onSampleEdited to the editor, whose previewChanged signal brings the
 * new preview back to showPreview. The tests check which widgets are visible at each stage and
 * that text from the user is not taken as markup.
 */
#include "Views/Settings/Widgets/RuleTryItBox.h"

#include "AppListFakes.h"
#include "FakeMonotonicTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// The box wired to an editor the way the sheet wires it: every new preview is handed over once.
class RuleTryItBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.onSampleEdited = [this](const QString& s) { editor.setSample(s); };
        QObject::connect(&editor, &RuleEditorModel::previewChanged, &box,
                         [this] { box.showPreview(editor.preview(), editor.sample()); });
        // The signal reports changes only, so the first preview has to be handed over by hand.
        box.showPreview(editor.preview(), editor.sample());
        box.resize(420, 200);
        box.QWidget::show();
        // Keyboard focus works only in the active window, and the typing test relies on it.
        QApplication::setActiveWindow(&box);
    }
    // The field and the label share one object name, so the type given to findChild is what tells
    // them apart.
    QLineEdit* field() const { return box.findChild<QLineEdit*>(QStringLiteral("settings.cleanup.rule.sample")); }
    QLabel* text() const { return box.findChild<QLabel*>(QStringLiteral("settings.cleanup.rule.sample")); }
    QLabel* result() const { return box.findChild<QLabel*>(QStringLiteral("settings.cleanup.rule.result")); }
    // Finds the hint by its look: the first visible label that ends in a full stop. A sample
    // ending in one could be taken for the hint.
    QString detail() const {
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->isVisible() && label->text().endsWith(QLatin1Char('.')))
                return label->text();
        return {};
    }

    test::FakeAppListing listing;
    RuleEditorModel editor{std::nullopt, RegexBudget(test::FakeMonotonicTime::still(), 0.1), listing};
    // Declared last and so destroyed first, while the editor that its callback uses still exists.
    RuleTryItBox box;
};

TEST_F(RuleTryItBoxTest, OpensWithTheSampleFieldAndTheNoPatternHint) {
    EXPECT_TRUE(field()->isVisible());
    EXPECT_FALSE(text()->isVisible());
    EXPECT_EQ(field()->placeholderText(), QStringLiteral("Type the sample text"));
    EXPECT_EQ(detail(), QStringLiteral("Enter something to find to see a result."));

    editor.setPattern(QStringLiteral("("));
    EXPECT_FALSE(field()->isVisible());
    EXPECT_FALSE(text()->isVisible());
    EXPECT_EQ(detail(), QStringLiteral("Fix the pattern to see a result."));
}

TEST_F(RuleTryItBoxTest, TypedMarkupIsShownAsTextInBothLines) {
    editor.setMatchKind(CleanupRule::MatchKind::text);
    editor.setPattern(QStringLiteral("x"));
    editor.setReplacement(QStringLiteral("<img src=y>"));
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(editor.sample(), QStringLiteral("<b>x</b>"));
    // Return ends the editing, which swaps the field for the label; a click on the label below
    // swaps them back.
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(text()->isVisible());
    EXPECT_FALSE(box.isEditingSample());
    EXPECT_TRUE(text()->text().contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_FALSE(text()->text().contains(QStringLiteral("<b>")));
    EXPECT_TRUE(result()->isVisible());
    EXPECT_TRUE(result()->text().contains(QStringLiteral("&lt;img src=y&gt;")));
    EXPECT_FALSE(result()->text().contains(QStringLiteral("<img")));

    QTest::mouseClick(text(), Qt::LeftButton);
    EXPECT_TRUE(box.isEditingSample());
    EXPECT_TRUE(field()->isVisible());
}

TEST_F(RuleTryItBoxTest, NoMatchShowsThePlainSample) {
    editor.setPattern(QStringLiteral("z"));
    editor.setSample(QStringLiteral("<i>abc</i>"));
    // Without a match there is nothing to mark, so the label switches to plain text and the sample
    // needs no escaping.
    EXPECT_EQ(text()->textFormat(), Qt::PlainText);
    EXPECT_EQ(text()->text(), QStringLiteral("<i>abc</i>"));
    EXPECT_EQ(detail(), QStringLiteral("Nothing in the sample matches."));
}

} // namespace
