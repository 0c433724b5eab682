#pragma once

#include "Engine/Cleanup/RegexBudget.h"
#include "Models/CleanupRule.h"
#include "Protocols/AppServices.h"
#include "Views/Settings/Logic/RuleEditorModel.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <memory>

namespace vimo {

// The Cleanup pane's model: the custom rules (listed, switched, deleted, and written in the rule editor) and,
// through the base model, the built-in rules and cleaning on the user's own Ctrl+V. Rules are matched by id
// alone: a row acts on the stored rule with its id, whatever else changed meanwhile.
class CleanupSettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    // `budget` bounds each try-it evaluation of the editors this model opens.
    CleanupSettingsModel(SettingsStore& store, AppListing& appList, RegexBudget budget = RegexBudget(),
                         QObject* parent = nullptr);
    ~CleanupSettingsModel() override;

    QList<CleanupRule> rules() const { return store().snapshot().customCleanupRules; }

    // The open rule editor; none while no editor sheet is shown.
    RuleEditorModel* editor() const { return editor_.get(); }
    void beginAdd();
    void beginEdit(const CleanupRule& rule);
    void cancelEditor();
    // Stores the editor's rule in place of the rule with its id (or at the end) and closes the editor; does
    // nothing while the editor cannot save.
    void saveEditor();
    void remove(const CleanupRule& rule);
    void setEnabled(bool enabled, const CleanupRule& rule);

    // "Any app", or the name of the application the rule is for.
    static QString scopeText(const CleanupRule& rule);

signals:
    // An editor was opened, replaced or closed.
    void editorChanged();

private:
    void open(std::optional<CleanupRule> rule);

    AppListing& appList_;
    RegexBudget budget_;
    std::unique_ptr<RuleEditorModel> editor_;
};

} // namespace vimo
