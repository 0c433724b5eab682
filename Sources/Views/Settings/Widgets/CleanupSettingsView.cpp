/*
 * Lays out the cleanup pane and keeps it in step with its model. User actions go to the model, and
 * its changed signal leads back to refresh(), which reads a fresh settings snapshot and rebuilds
 * the custom rule rows when their list differs. The rule editor works the same way: rows and the
 * add button ask the model to open one, and editorChanged makes showEditor() match the sheet to
 * whatever editor the model holds.
 */
#include "Views/Settings/Widgets/CleanupSettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/PaneControls.h"
#include "Views/Settings/Widgets/RuleEditorSheet.h"
#include "Views/Settings/Widgets/SettingsForm.h"
#include "Views/Settings/Widgets/SettingsKeyNote.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimo {

namespace {

// A rule's row: a double-click edits it.
class RuleRow final : public QWidget {
public:
    RuleRow(std::function<void()> onEdit, QWidget* parent) : QWidget(parent), onEdit_(std::move(onEdit)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onEdit_)
            onEdit_();
    }

private:
    std::function<void()> onEdit_;
};

} // namespace

CleanupSettingsView::CleanupSettingsView(CleanupSettingsModel& model, AppIconProviding* icons, QWidget* parent)
    : QWidget(parent), model_(model), icons_(icons) {
    SettingsForm* form = settingsPaneForm(this, QStringLiteral("settings.cleanup"));
    QWidget* content = form->content();
    const VimoSettings settings = model_.store().snapshot();

    QVBoxLayout* builtIn = form->addSection(QStringLiteral("Built-in Rules"));
    timestamps_ = settingsToggle(QStringLiteral("Timestamps in chat messages"), settings.removeChatTimestamps,
                                 QStringLiteral("settings.cleanup.timestamps"), content);
    builtIn->addWidget(timestamps_);
    QVBoxLayout* senders = settingsStack(4);
    senders_ = settingsToggle(QStringLiteral("Sender names in chat messages"), settings.removeChatSenderNames,
                              QStringLiteral("settings.cleanup.senders"), content);
    senders->addWidget(senders_);
    senders->addWidget(new BelorSettingsNote(QStringLiteral("Chat rules apply to text copied from Slack."), content));
    builtIn->addLayout(senders);
    tracking_ = settingsToggle(QStringLiteral("Tracking codes in links"), settings.stripTrackingParameters,
                               QStringLiteral("settings.cleanup.tracking"), content);
    builtIn->addWidget(tracking_);

    QVBoxLayout* custom = form->addSection(QStringLiteral("Custom Rules"));
    // The rules have a column of their own, so that rebuilt rows can be appended to it and still
    // stay above the add button.
    rulesColumn_ = settingsStack(8);
    custom->addLayout(rulesColumn_);
    auto* add = new QPushButton(QStringLiteral("+  Add Rule…"), content);
    add->setObjectName(QStringLiteral("settings.cleanup.addRule"));
    add->setAccessibleName(QStringLiteral("Add Rule…"));
    add->setFont(BelorFont::system(12));
    // Inside a dialog a push button is auto-default, and Enter could then press it.
    add->setAutoDefault(false);
    custom->addWidget(add, 0, Qt::AlignLeft);

    QVBoxLayout* when = form->addSection(QStringLiteral("When to Clean"));
    auto* pasteRow = new QHBoxLayout;
    pasteRow->setSpacing(4);
    auto* pasteLabel = belorPlainLabel(QStringLiteral("Clean when pasting with"), BelorFont::body(), content);
    belorFollowAppearance(pasteLabel, [pasteLabel] { belorSetTextColor(pasteLabel, BelorColors::text().resolved()); });
    pasteRow->addWidget(pasteLabel, 0, Qt::AlignVCenter);
    pasteRow->addWidget(new BelorKeycap(QStringLiteral("⌘"), content), 0, Qt::AlignVCenter);
    pasteRow->addWidget(new BelorKeycap(QStringLiteral("V"), content), 0, Qt::AlignVCenter);
    pasteRow->addStretch(1);
    cleanOnPaste_ = settingsToggle(QString(), settings.cleanOnSystemPaste,
                                   QStringLiteral("settings.cleanup.cleanOnPaste"), content);
    // This toggle is made without a title because its text is a separate label with keycaps, so
    // the name for screen readers is set by hand on both the toggle and its inner switch.
    cleanOnPaste_->setAccessibleName(QStringLiteral("Clean when pasting with Command V"));
    cleanOnPaste_->switchWidget()->setAccessibleName(QStringLiteral("Clean when pasting with Command V"));
    pasteRow->addWidget(cleanOnPaste_, 0, Qt::AlignVCenter);
    when->addLayout(pasteRow);
    when->addWidget(new SettingsKeyNote(QStringLiteral("When off, only clips pasted from Vimo are cleaned."),
                                        {QStringLiteral("⌥"), QStringLiteral("↩")},
                                        QStringLiteral("always pastes the original."), content));

    writeOnToggle(timestamps_, model_, &VimoSettings::removeChatTimestamps);
    writeOnToggle(senders_, model_, &VimoSettings::removeChatSenderNames);
    writeOnToggle(tracking_, model_, &VimoSettings::stripTrackingParameters);
    writeOnToggle(cleanOnPaste_, model_, &VimoSettings::cleanOnSystemPaste);
    connect(add, &QPushButton::clicked, this, [this] { model_.beginAdd(); });
    connect(&model_, &SettingsPaneModel::changed, this, &CleanupSettingsView::refresh);
    connect(&model_, &CleanupSettingsModel::editorChanged, this, &CleanupSettingsView::showEditor);
    // refresh() asks for the rules again, but an equal list leaves these rows in place.
    showRules(settings.customCleanupRules);
    refresh();
    // The model may already have an editor open when the pane is made, and no signal would
    // announce that one.
    showEditor();
}

CleanupSettingsView::~CleanupSettingsView() {
    // The sheet goes with the pane, and so does its editor.
    disconnect(&model_, nullptr, this, nullptr);
    // Comes after the disconnect, so an editorChanged raised by the cancel can't reach
    // showEditor() on a view that is being destroyed.
    model_.cancelEditor();
}

void CleanupSettingsView::refresh() {
    const VimoSettings settings = model_.store().snapshot();
    showToggleValue(timestamps_, settings.removeChatTimestamps);
    showToggleValue(senders_, settings.removeChatSenderNames);
    showToggleValue(tracking_, settings.stripTrackingParameters);
    showToggleValue(cleanOnPaste_, settings.cleanOnSystemPaste);
    showRules(settings.customCleanupRules);
}

void CleanupSettingsView::showRules(const QList<CleanupRule>& rules) {
    // Flipping a built-in switch also leads here through refresh(). With the custom rules
    // unchanged the rows are kept, along with any focus or open menu in them.
    if (rules == shownRules_ && rows_.size() == rules.size())
        return;
    shownRules_ = rules;
    for (QWidget* row : rows_) {
        // The row may hold the switch or menu that led here: out now, deleted later.
        rulesColumn_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    for (const CleanupRule& rule : rules) {
        QWidget* row = makeRow(rule);
        rows_.append(row);
        rulesColumn_->addWidget(row);
    }
}

QWidget* CleanupSettingsView::makeRow(const CleanupRule& rule) {
    const QString id = QStringLiteral("settings.cleanup.rule.") + rule.idString();
    // The handlers of a row hold copies of the rule as it was when the row was made. A changed
    // rule makes the list differ, so showRules() replaces the row and its copies together.
    auto* row = new RuleRow([this, rule] { model_.beginEdit(rule); }, this);
    row->setObjectName(id);
    row->setAccessibleName(rule.name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel* name = belorPlainLabel(rule.name, BelorFont::body(), row);
    name->setObjectName(QStringLiteral("name"));
    // A label without text interaction ignores mouse presses, so a double-click on the name goes
    // on to the row and opens the editor.
    name->setTextInteractionFlags(Qt::NoTextInteraction);
    name->setWordWrap(true); // a long name wraps rather than pushing the switch out of the pane
    // An explicit minimum overrides the label's own size hint, so the layout may make it narrower
    // than its longest word.
    name->setMinimumWidth(1);
    belorFollowAppearance(name, [name] { belorSetTextColor(name, BelorColors::text().resolved()); });
    line->addWidget(name, 1, Qt::AlignVCenter);
    QLabel* scope = belorPlainLabel(CleanupSettingsModel::scopeText(rule), BelorFont::body(), row);
    scope->setObjectName(QStringLiteral("scope"));
    belorFollowAppearance(scope, [scope] { belorSetTextColor(scope, BelorColors::textSubdued().resolved()); });
    line->addWidget(scope, 0, Qt::AlignVCenter);
    BelorToggle* enabled = settingsToggle(QString(), rule.isEnabled, id + QStringLiteral(".enabled"), row);
    enabled->setAccessibleName(rule.name);
    enabled->switchWidget()->setAccessibleName(rule.name);
    line->addWidget(enabled, 0, Qt::AlignVCenter);
    connect(enabled, &BelorToggle::toggled, this, [this, rule](bool on) { model_.setEnabled(on, rule); });

    // Both actions belong to the row and are reused each time its menu opens. The menu itself
    // lives on the stack and doesn't own them.
    auto* edit = new QAction(QStringLiteral("Edit…"), row);
    connect(edit, &QAction::triggered, this, [this, rule] { model_.beginEdit(rule); });
    auto* remove = new QAction(QStringLiteral("Delete"), row);
    connect(remove, &QAction::triggered, this, [this, rule] { model_.remove(rule); });
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, row, [row, edit, remove](const QPoint& at) {
        QMenu menu(row);
        menu.addAction(edit);
        menu.addAction(remove);
        menu.exec(row->mapToGlobal(at));
    });
    return row;
}

// Brings the sheet in line with the model's editor. With no editor, an open sheet is dropped. With
// the same editor, the sheet stays as it is. If editor A has given way to B, A's sheet is dropped
// and the code goes on to make one for B.
void CleanupSettingsView::showEditor() {
    RuleEditorModel* editor = model_.editor();
    if (sheet_ && (!editor || &sheet_->editor() != editor)) {
        RuleEditorSheet* old = sheet_;
        // Cleared before the old sheet is hidden, so sheet() no longer returns it and the test
        // below sees that a new one is needed.
        sheet_ = nullptr;
        old->hide();
        // Deletion is deferred because this can run inside one of the sheet's own callbacks, when
        // cancelling or saving changes the model's editor.
        old->deleteLater();
    }
    if (!editor || sheet_)
        return;
    // The callbacks only tell the model to cancel or save. The sheet is taken down here, once the
    // model reports that its editor has changed, so a save that leaves the editor open leaves the
    // sheet open too.
    sheet_ = new RuleEditorSheet(
        *editor, icons_, [this] { model_.cancelEditor(); }, [this] { model_.saveEditor(); }, this);
    sheet_->show();
    sheet_->raise();
    sheet_->activateWindow();
}

} // namespace vimo
