#pragma once

#include "Views/Settings/Logic/CleanupSettingsModel.h"
#include "Views/Settings/Widgets/RuleEditorSheet.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vimo {

class AppIconProviding;
class BelorToggle;

// The Cleanup pane: the built-in rules, the user's own rules (one row each: double-click or the context menu's
// "Edit…" opens the rule editor, "Delete" removes it without asking, the switch turns it on or off), "Add Rule…",
// and cleaning on the user's own Ctrl+V. While the model has an editor open, the pane shows its sheet.
class CleanupSettingsView final : public QWidget {
    Q_OBJECT
public:
    CleanupSettingsView(CleanupSettingsModel& model, AppIconProviding* icons, QWidget* parent = nullptr);
    ~CleanupSettingsView() override;

    RuleEditorSheet* sheet() const { return sheet_; }

private:
    void refresh();
    void showRules(const QList<CleanupRule>& rules);
    QWidget* makeRow(const CleanupRule& rule);
    void showEditor();

    CleanupSettingsModel& model_;
    AppIconProviding* icons_;
    BelorToggle* timestamps_;
    BelorToggle* senders_;
    BelorToggle* tracking_;
    BelorToggle* cleanOnPaste_;
    QVBoxLayout* rulesColumn_;
    QList<CleanupRule> shownRules_;
    QList<QWidget*> rows_;
    QPointer<RuleEditorSheet> sheet_;
};

} // namespace vimo
