/*
 * Shows one rule for editing and passes each edit straight to the editor model, which validates it
 * and works out the preview. The model answers with two signals: changed updates the error, the
 * Save button and the pickers, while previewChanged updates the try-it box alone. Saving and
 * cancelling are left to the two callbacks, so the sheet does not close itself on Save. The
 * application catalog is requested on first show, and if it arrives while the chooser is open, the
 * chooser's items are replaced in place.
 */
#include "Views/Settings/Widgets/RuleEditorSheet.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Widgets/AppPickerPresenter.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/PaneControls.h"
#include "Views/Settings/Widgets/RuleTryItBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vimo {

namespace {

// Gives #AARRGGBB, which Qt style sheets accept, so translucent colours keep their alpha: black at
// half opacity becomes #80000000.
QString css(const BelorColor& c) {
    return c.resolved().name(QColor::HexArgb);
}

// A title in the subdued small font above its content, spanning the width.
QWidget* labelled(const QString& title, QWidget* content, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* label = belorPlainLabel(title, BelorFont::system(11, QFont::Medium), block);
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::textSubdued().resolved()); });
    // The buddy ties the title to its control, which also lets accessibility tools name the
    // control by it.
    label->setBuddy(content);
    column->addWidget(label);
    // The callers create the content with the sheet as parent; it moves into the block here, so
    // the block owns it from now on.
    content->setParent(block);
    column->addWidget(content, 0, Qt::AlignLeft);
    return block;
}

// The editor's text field: 26 high on the tertiary surface, its edge red while the field holds an error.
void styleEditorField(QLineEdit* field, bool invalid) {
    // Each call replaces the field's whole style sheet, so a red edge from an earlier error is
    // gone once the field is styled as valid.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: %3 solid %4; "
                                        "border-radius: 6px; padding: 0 8px; }")
                             .arg(css(BelorColors::surfaceTertiary()), css(BelorColors::text()),
                                  invalid ? QStringLiteral("1px") : QStringLiteral("0.5px"),
                                  css(invalid ? BelorColors::dangerText() : BelorColors::border())));
}

QLineEdit* editorField(const QString& accessibleName, const QString& objectName, const QFont& font, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setFont(font);
    field->setFixedHeight(26);
    // As the sheet takes its size from its contents, this sets its least width: 380 plus the
    // margins of 20 on both sides makes 420.
    field->setMinimumWidth(380);
    styleEditorField(field, false);
    return field;
}

// The red line under Find with the validator's message.
class ErrorBanner final : public QWidget {
public:
    explicit ErrorBanner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settings.cleanup.rule.error"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        auto* symbol = new BelorSymbolView(QStringLiteral("exclamationmark.triangle"), 11, this);
        text = belorPlainLabel(QString(), BelorFont::system(11), this);
        text->setWordWrap(true);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
        row->addWidget(text, 1);
        // Symbol and message share one resolved colour. The update() is for the background, whose
        // colour paintEvent() resolves anew at each painting.
        belorFollowAppearance(this, [this, symbol] {
            const QColor c = BelorColors::dangerText().resolved();
            symbol->setColor(c);
            belorSetTextColor(text, c);
            update();
        });
    }
    // Public so that the sheet can keep it as errorText_ and write the validator's message into
    // it.
    QLabel* text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        belorFillRoundedRect(p, QRectF(rect()), 4, BelorColors::dangerBackground().resolved());
    }
};

} // namespace

// The editor is held by reference and the pickers' lambdas point to it, so it must outlive the
// sheet. The widgets are built and filled first, then connected, and the two refreshes at the end
// bring them to the model's state.
RuleEditorSheet::RuleEditorSheet(RuleEditorModel& editor, AppIconProviding* icons, std::function<void()> onCancel,
                                 std::function<void()> onSave, QWidget* parent)
    : QDialog(parent), editor_(editor), icons_(icons), onCancel_(std::move(onCancel)), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("settings.cleanup.ruleEditor"));
    setWindowTitle(editor_.isNew() ? QStringLiteral("New Rule") : QStringLiteral("Edit Rule"));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);
    setAutoFillBackground(true);
    followSheetPalette(this, parent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // Ties the dialog to its size hint: it grows when the error line appears and shrinks when it
    // goes, and the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    QLabel* title = belorPlainLabel(windowTitle(), BelorFont::system(15, QFont::Bold), this);
    title->setObjectName(QStringLiteral("settings.cleanup.rule.title"));
    belorFollowAppearance(title, [title] { belorSetTextColor(title, BelorColors::text().resolved()); });
    column->addWidget(title);

    name_ = editorField(QStringLiteral("Name"), QStringLiteral("settings.cleanup.rule.name"), BelorFont::body(), this);
    column->addWidget(labelled(QStringLiteral("Name"), name_, this));

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(12);
    appliesTo_ = new QComboBox(this);
    appliesTo_->setObjectName(QStringLiteral("settings.cleanup.rule.appliesTo"));
    appliesTo_->setAccessibleName(QStringLiteral("Applies to"));
    appliesTo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickers->addWidget(labelled(QStringLiteral("Applies to"), appliesTo_, this), 0, Qt::AlignTop);
    RuleEditorModel* model = &editor_;
    auto* match = new ChoicePicker<CleanupRule::MatchKind>(
        QStringLiteral("Match"), settingsChoices<CleanupRule::MatchKind>(),
        {[model] { return model->matchKind(); },
         [model](const CleanupRule::MatchKind& kind) { model->setMatchKind(kind); }},
        this);
    match->setObjectName(QStringLiteral("settings.cleanup.rule.match"));
    // The picker brings its own title, which would repeat the one labelled() puts above it.
    match->titleLabel()->hide();
    match_ = match;
    pickers->addWidget(labelled(QStringLiteral("Match"), match, this), 0, Qt::AlignTop);
    pickers->addStretch(1);
    column->addLayout(pickers);

    find_ = editorField(QStringLiteral("Find"), QStringLiteral("settings.cleanup.rule.find"),
                        BelorFont::systemMono(12, QFont::Medium), this);
    column->addWidget(labelled(QStringLiteral("Find"), find_, this));
    // Two members refer to the banner: error_ to show or hide the whole of it, errorText_ to
    // change its message.
    auto* banner = new ErrorBanner(this);
    error_ = banner;
    errorText_ = banner->text;
    column->addWidget(error_);
    replace_ = editorField(QStringLiteral("Replace with"), QStringLiteral("settings.cleanup.rule.replace"),
                           BelorFont::systemMono(12, QFont::Medium), this);
    column->addWidget(labelled(QStringLiteral("Replace with"), replace_, this));

    tryIt_ = new RuleTryItBox(this);
    column->addWidget(tryIt_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("settings.cleanup.rule.cancel"));
    // Without this, Cancel would become the dialog's default button while it has the focus, and
    // Return would press it instead of Save.
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName(QStringLiteral("settings.cleanup.rule.save"));
    // The dialog presses its default button on Return, and only while it is enabled.
    save_->setDefault(true);
    for (QPushButton* b : {cancel_, save_})
        b->setFont(BelorFont::system(12));
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    // setText() does not emit textEdited, which reports only the user's own edits. Filling the
    // fields therefore writes nothing back to the model, now or if it is done after the
    // connections.
    name_->setText(editor_.name());
    find_->setText(editor_.pattern());
    replace_->setText(editor_.replacement());
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { editor_.setName(t); });
    connect(find_, &QLineEdit::textEdited, this, [this](const QString& t) { editor_.setPattern(t); });
    connect(replace_, &QLineEdit::textEdited, this, [this](const QString& t) { editor_.setReplacement(t); });
    tryIt_->onSampleEdited = [this](const QString& t) { editor_.setSample(t); };
    // activated fires when the user picks a row, even the one already shown, and not when code
    // changes the index. An empty tag is "Any App" and clears the scope; a bundle ID can only be
    // the application already in scope, so nothing needs to be written.
    connect(appliesTo_, &QComboBox::activated, this, [this](int row) {
        const QString tag = appliesTo_->itemData(row).toString();
        if (tag == QLatin1String(kChooseAppTag))
            openChooser();
        else if (tag.isEmpty())
            editor_.setScopeApp(std::nullopt);
        refreshAppliesTo(); // "Choose App…" is never the shown row
    });
    connect(cancel_, &QPushButton::clicked, this, &RuleEditorSheet::reject);
    // canSave() is asked again at the click, because the button's enabled state is only as recent
    // as the last refresh().
    connect(save_, &QPushButton::clicked, this, [this] {
        if (editor_.canSave() && onSave_)
            onSave_();
    });
    connect(&editor_, &RuleEditorModel::changed, this, &RuleEditorSheet::refresh);
    connect(&editor_, &RuleEditorModel::previewChanged, this, &RuleEditorSheet::refreshPreview);
    // Nothing is done when no chooser is open; the next openChooser() reads the entries afresh.
    connect(&editor_, &RuleEditorModel::catalogChanged, this, [this] {
        if (BelorAppPickerSheet* picker = appPickerOf(chooser_))
            picker->setItems(appPickerItems(editor_.chooserEntries(), icons_));
    });
    // The model's state from before the connections were made was never signalled to this sheet,
    // so both halves are drawn once by hand.
    refresh();
    refreshPreview();
}

// The sheet can get several show events in its life; the flag limits the catalog request to the
// first.
void RuleEditorSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!catalogRequested_) {
        catalogRequested_ = true;
        editor_.loadCatalog();
    }
}

// With `onCancel` set, the base reject() is not called: the dialog neither hides nor emits
// rejected here, and stays up until its owner closes it.
void RuleEditorSheet::reject() {
    // Escape, Cancel and the window manager's close button: the pane drops the editor, which closes the sheet.
    if (onCancel_)
        onCancel_();
    else
        QDialog::reject();
}

// One chooser at a time: an open one is closed before the next is made. The application in scope,
// if there is one, is preselected by its bundle ID, and the user's choice goes to the model as a
// set of such IDs.
void RuleEditorSheet::openChooser() {
    if (chooser_)
        chooser_->close();
    QSet<QString> selection;
    if (editor_.scopeApp())
        selection.insert(editor_.scopeApp()->bundleID);
    chooser_ = presentAppPicker(this, QStringLiteral("settings.cleanup.rule.chooser"),
                                appPickerItems(editor_.chooserEntries(), icons_), selection,
                                [this](const QSet<QString>& chosen) { editor_.chooseApp(chosen); });
}

// Follows the model's changed signal. The Find field's edge and the banner depend on the same
// message, so they always turn red or clear together.
void RuleEditorSheet::refresh() {
    const std::optional<QString> message = editor_.validationMessage();
    styleEditorField(find_, message.has_value());
    errorText_->setText(message.value_or(QString()));
    error_->setVisible(message.has_value());
    save_->setEnabled(editor_.canSave());
    static_cast<ChoicePicker<CleanupRule::MatchKind>*>(match_)->refresh();
    refreshAppliesTo();
}

// The list is rebuilt from scratch, since the row for the application exists only while the rule
// has one. The blocker keeps the index changes caused by clear() and addItem() from reaching
// listeners of the box.
void RuleEditorSheet::refreshAppliesTo() {
    const QSignalBlocker blocker(appliesTo_);
    appliesTo_->clear();
    appliesTo_->addItem(QStringLiteral("Any App"), QString());
    if (const std::optional<AppRef>& app = editor_.scopeApp())
        appliesTo_->addItem(app->name, app->bundleID);
    appliesTo_->insertSeparator(appliesTo_->count());
    appliesTo_->addItem(QStringLiteral("Choose App…"), QString::fromLatin1(kChooseAppTag));
    // With an application in scope the rows are Any App 0, the application 1, separator 2, Choose
    // App 3, so row 1 is shown. Without one they are Any App 0, separator 1, Choose App 2, and row
    // 0 is shown.
    appliesTo_->setCurrentIndex(editor_.scopeApp() ? 1 : 0);
}

// Kept apart from refresh() so that a new preview does not restyle the Find field or rebuild the
// application list.
void RuleEditorSheet::refreshPreview() {
    tryIt_->showPreview(editor_.preview(), editor_.sample());
}

} // namespace vimo
