/*
 * Builds the paste options and keeps them in step with the model: pickers write through bindings,
 * toggles through writeOnToggle(), and refresh() shows the stored state after a change signal. The
 * custom separator field needs more care. Its keystrokes go to the model as they happen, and the
 * model is told to flush when editing finishes, when the pane is hidden and when the view is
 * destroyed. The destructor cuts the signals first, as the child widgets outlive the view's own
 * members.
 */
#include "Views/Settings/Widgets/PasteSettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/AppListChips.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/PaneControls.h"
#include "Views/Settings/Widgets/SettingsForm.h"
#include "Views/Settings/Widgets/SettingsKeyNote.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vimo {

// The model is kept by reference and is used again in the destructor, so it must outlive the view.
// The icon provider is just passed on to the app chips and is not stored here.
PasteSettingsView::PasteSettingsView(PasteSettingsModel& model, AppIconProviding* icons, QWidget* parent)
    : QWidget(parent), model_(model) {
    SettingsForm* form = settingsPaneForm(this, QStringLiteral("settings.paste"));
    QWidget* content = form->content();
    const VimoSettings settings = model_.store().snapshot();

    QVBoxLayout* format = form->addSection(QStringLiteral("Format"));
    QVBoxLayout* formatting = settingsStack(4);
    auto* formattingPicker =
        new ChoicePicker<PasteFormatting>(QStringLiteral("Paste formatting"), settingsChoices<PasteFormatting>(),
                                          model_.binding(&VimoSettings::pasteFormatting), content);
    formattingPicker->setObjectName(QStringLiteral("settings.paste.formatting"));
    // The pickers are stored as base pointers and cast back in refresh(). Each cast there has to
    // name the same type that is created here.
    formatting_ = formattingPicker;
    formatting->addWidget(formattingPicker);
    formatting->addWidget(new BelorSettingsNote(QStringLiteral("Keeps bold, links and lists. Drops text and "
                                                               "background colours, so text copied in dark mode "
                                                               "looks right in a light email."),
                                                content));
    format->addLayout(formatting);
    QVBoxLayout* font = settingsStack(4);
    destinationFont_ =
        settingsToggle(QStringLiteral("Use the destination\u2019s font and size"), settings.useDestinationFont,
                       QStringLiteral("settings.paste.useDestinationFont"), content);
    font->addWidget(destinationFont_);
    font->addWidget(new SettingsKeyNote(QString(), {QStringLiteral("⇧"), QStringLiteral("↩")},
                                        QStringLiteral("pastes as plain text."), content));
    format->addLayout(font);

    QVBoxLayout* multi = form->addSection(QStringLiteral("Multi-Paste"));
    // This picker uses a dedicated model binding instead of a plain field binding. The choice made
    // here goes together with the row below, which refresh() shows or hides by asking the model.
    auto* joinWith = new ChoicePicker<SeparatorChoice>(
        QStringLiteral("Join clips with"), settingsChoices<SeparatorChoice>(), model_.separatorBinding(), content);
    joinWith->setObjectName(QStringLiteral("settings.paste.joinWith"));
    joinWith_ = joinWith;
    multi->addWidget(joinWith);

    // Title and field share one container widget so that the row can be shown or hidden with a
    // single call.
    customRow_ = new QWidget(content);
    auto* customRow = new QHBoxLayout(customRow_);
    customRow->setContentsMargins(0, 0, 0, 0);
    auto* customTitle = belorPlainLabel(QStringLiteral("Separator"), BelorFont::body(), customRow_);
    belorFollowAppearance(customTitle,
                          [customTitle] { belorSetTextColor(customTitle, BelorColors::text().resolved()); });
    customRow->addWidget(customTitle, 0, Qt::AlignVCenter);
    customRow->addStretch(1);
    customSeparator_ = new QLineEdit(customRow_);
    customSeparator_->setObjectName(QStringLiteral("settings.paste.customSeparator"));
    customSeparator_->setAccessibleName(QStringLiteral("Separator"));
    customSeparator_->setFont(BelorFont::systemMono(12));
    customSeparator_->setFixedWidth(180);
    // The text comes from the model rather than from the settings snapshot, the same source
    // refresh() compares against later.
    customSeparator_->setText(model_.customSeparatorText());
    customRow->addWidget(customSeparator_, 0, Qt::AlignVCenter);
    multi->addWidget(customRow_);

    auto* stackEnds =
        new ChoicePicker<StackEndBehaviour>(QStringLiteral("When a stack ends"), settingsChoices<StackEndBehaviour>(),
                                            model_.binding(&VimoSettings::stackEndBehaviour), content);
    stackEnds->setObjectName(QStringLiteral("settings.paste.stackEnds"));
    stackEnds_ = stackEnds;
    multi->addWidget(stackEnds);

    QVBoxLayout* bundles = form->addSection(QStringLiteral("Context Bundles"));
    QVBoxLayout* ai = settingsStack(8);
    ai->addWidget(
        new BelorSettingsNote(QStringLiteral("Several clips pasted into these apps become labelled blocks."), content));
    // The chips receive the model's app list object here and refresh() does not touch them, so
    // changes to that list do not pass through this view's code.
    ai_ = new AppListChips(model_.aiApps(), QStringLiteral("settings.paste.ai"), icons, content);
    ai->addWidget(ai_);
    bundles->addLayout(ai);
    labelBlocks_ = settingsToggle(QStringLiteral("Label blocks with app and time"), settings.labelBundleBlocks,
                                  QStringLiteral("settings.paste.labelBlocks"), content);
    bundles->addWidget(labelBlocks_);

    // These connections hang on the model and the toggle, not on this view, and their handler uses
    // nothing but the model. That is why the destructor has no need to cut them.
    writeOnToggle(destinationFont_, model_, &VimoSettings::useDestinationFont);
    writeOnToggle(labelBlocks_, model_, &VimoSettings::labelBundleBlocks);
    // Only typing writes: setText() from a refresh sends no textEdited.
    connect(customSeparator_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.editCustomSeparator(text); });
    // QLineEdit sends editingFinished on Return and when it loses focus, so moving to another
    // control is enough to flush what was typed.
    connect(customSeparator_, &QLineEdit::editingFinished, this, [this] { model_.flushCustomSeparator(); });
    connect(&model_, &SettingsPaneModel::changed, this, &PasteSettingsView::refresh);
    refresh();
}

PasteSettingsView::~PasteSettingsView() {
    // The field is destroyed after this view's own members; the focus leaving it then must not reach the model
    // through this view, nor a last refresh reach the field.
    disconnect(customSeparator_, nullptr, this, nullptr);
    // This must come before the flush below: if flushing makes the model signal a change,
    // refresh() would otherwise run on a view that is being torn down.
    disconnect(&model_, nullptr, this, nullptr);
    // With the field's signals cut, its editingFinished no longer reaches the model, so text typed
    // just before closing is flushed here directly.
    model_.flushCustomSeparator();
}

// A pane can be hidden while its field is still being edited. Unlike the show handlers of other
// panes, this does not filter out events from the window system: flushing is wanted for any kind
// of hiding.
void PasteSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.flushCustomSeparator();
}

void PasteSettingsView::refresh() {
    const VimoSettings settings = model_.store().snapshot();
    static_cast<ChoicePicker<PasteFormatting>*>(formatting_)->refresh();
    showToggleValue(destinationFont_, settings.useDestinationFont);
    static_cast<ChoicePicker<SeparatorChoice>*>(joinWith_)->refresh();
    // The row's visibility follows the model's answer and not the picker widget, so it is also
    // right when the separator was changed elsewhere.
    customRow_->setVisible(model_.showsCustomSeparator());
    // setText() moves the cursor to the end and drops the selection. If the user inserts a letter
    // in the middle of "ab" and the model answers with the same text, the comparison leaves the
    // field and its cursor alone.
    if (const QString text = model_.customSeparatorText(); customSeparator_->text() != text)
        customSeparator_->setText(text);
    static_cast<ChoicePicker<StackEndBehaviour>*>(stackEnds_)->refresh();
    showToggleValue(labelBlocks_, settings.labelBundleBlocks);
}

} // namespace vimo
