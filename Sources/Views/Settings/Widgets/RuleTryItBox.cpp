/*
 * Shows a sample text and what the rule makes of it, with a label and a line edit taking turns in
 * the same place. The label shows the sample with the matches marked; a click swaps in the field,
 * and Return or loss of focus swaps the label back. Typing is reported through onSampleEdited, and
 * the owner answers with showPreview(). Both paths meet in refresh(), which derives what is
 * visible from the preview, the sample and the editing flag.
 */
#include "Views/Settings/Widgets/RuleTryItBox.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "Views/Settings/Widgets/PlainLabel.h"
#include "Views/Settings/Widgets/SettingsForm.h"
#include "Views/Shared/VimoColors.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {

// Shared by the label and the field, as they stand for the same sample. A lookup by this name must
// also give the class to tell them apart.
const QString kSampleID = QStringLiteral("settings.cleanup.rule.sample");

QFont monospaced() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12); // the size of the editor's other monospaced fields
    return font;
}

} // namespace

// resultRow_ must be declared before result_ in the class: members are initialised in declaration
// order, and the row is the label's parent.
RuleTryItBox::RuleTryItBox(QWidget* parent)
    : QWidget(parent), sampleText_(new QLabel(this)), sampleField_(new QLineEdit(this)), detail_(plainLabel({}, this)),
      resultRow_(new QWidget(this)), result_(new QLabel(resultRow_)) {
    setObjectName(QStringLiteral("settings.cleanup.rule.tryIt"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    QLabel* header = plainLabel(QStringLiteral("Try it"), this);
    header->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 500;")
                              .arg(BelorColors::textSubdued().resolved().name()));
    column->addWidget(header);

    // Rich text only ever built from escaped pieces (RulePreview::richText); the plain sample goes in as plain text.
    sampleText_->setObjectName(kSampleID);
    sampleText_->setFont(monospaced());
    sampleText_->setWordWrap(true);
    sampleText_->setCursor(Qt::IBeamCursor);
    sampleText_->setToolTip(QStringLiteral("Click to edit the sample"));
    sampleText_->setAccessibleName(QStringLiteral("Sample text"));
    sampleText_->setAccessibleDescription(QStringLiteral("Click to edit"));
    // A plain label has no click signal, so eventFilter() watches its mouse events instead.
    sampleText_->installEventFilter(this);
    column->addWidget(sampleText_);

    sampleField_->setObjectName(kSampleID);
    sampleField_->setFont(monospaced());
    sampleField_->setPlaceholderText(QStringLiteral("Type the sample text"));
    sampleField_->setAccessibleName(QStringLiteral("Sample text"));
    sampleField_->installEventFilter(this);
    // With an empty sample the field is shown although editing_ is false. Setting the flag at the
    // first character keeps refresh() from swapping the field for the label while the user is
    // typing.
    connect(sampleField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editing_ = true;
        sample_ = text;
        if (onSampleEdited)
            onSampleEdited(text);
    });
    column->addWidget(sampleField_);

    detail_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(BelorColors::textSubdued().resolved().name()));
    column->addWidget(detail_);

    auto* row = new QHBoxLayout(resultRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel* arrow = plainLabel(QStringLiteral("→"), resultRow_);
    arrow->setAlignment(Qt::AlignTop);
    row->addWidget(arrow);
    result_->setObjectName(QStringLiteral("settings.cleanup.rule.result"));
    result_->setTextFormat(Qt::RichText);
    result_->setFont(monospaced());
    result_->setWordWrap(true);
    result_->setAccessibleName(QStringLiteral("Result"));
    row->addWidget(result_, 1);
    column->addWidget(resultRow_);
    refresh();
}

// The editing state is left alone, so a preview that arrives during typing does not close the
// field.
void RuleTryItBox::showPreview(const RuleEditorModel::Preview& preview, const QString& sample) {
    preview_ = preview;
    sample_ = sample;
    refresh();
}

// The flag changes before refresh(), because hiding the focused field makes it lose focus, and
// eventFilter() then calls in here again. That nested call finds the flag already false and
// returns at once.
void RuleTryItBox::setEditing(bool editing) {
    if (editing_ == editing)
        return;
    editing_ = editing;
    refresh();
    // Comes after refresh(), which has made the field visible.
    if (editing_)
        sampleField_->setFocus(Qt::MouseFocusReason);
}

bool RuleTryItBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sampleText_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        setEditing(true);
        return true;
    }
    // Any loss of focus ends the edit, and the event still goes on to the field, which needs it
    // for its own state.
    if (watched == sampleField_ && event->type() == QEvent::FocusOut)
        setEditing(false);
    // Return ends the sample's edit and goes no further: it must not press the sheet's Save.
    if (watched == sampleField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            setEditing(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RuleTryItBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSettingsCard(p, rect());
}

void RuleTryItBox::refresh() {
    using Kind = RuleEditorModel::Preview::Kind;
    // For an invalid pattern both forms of the sample are hidden and just the detail text can
    // remain.
    const bool hasLine = preview_.kind != Kind::invalidPattern;
    // An empty sample keeps the field, since an empty label would leave nothing to click.
    const bool fieldMode = editing_ || sample_.isEmpty();
    sampleField_->setVisible(hasLine && fieldMode);
    sampleText_->setVisible(hasLine && !fieldMode);
    // setText() moves the cursor to the end and clears the undo history, so it is skipped when the
    // text came from the field itself.
    if (sampleField_->text() != sample_)
        sampleField_->setText(sample_);
    if (preview_.kind == Kind::changed) {
        sampleText_->setTextFormat(Qt::RichText);
        sampleText_->setText(preview_.changes.struckRichText(BelorColors::dangerText().resolved(),
                                                             BelorColors::dangerBackground().resolved()));
        result_->setText(preview_.changes.highlightedRichText(VimoColors::accentTint().resolved()));
    } else {
        // The format must go back to plain: after a changed preview the label is still in rich
        // text mode, and a sample such as "<b>x</b>" would lose its tags.
        sampleText_->setTextFormat(Qt::PlainText);
        sampleText_->setText(sample_);
    }
    const std::optional<QString> detail = RuleEditorModel::detailText(preview_.kind);
    detail_->setVisible(detail.has_value());
    detail_->setText(detail.value_or(QString()));
    // The detail text and the result row exclude each other: the row is shown exactly when the
    // preview's kind has no detail text.
    resultRow_->setVisible(!detail);
}

} // namespace vimo
