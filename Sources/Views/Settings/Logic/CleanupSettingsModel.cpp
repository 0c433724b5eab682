/*
 * Links the stored custom rules with at most one open rule editor. An editor receives a rule but
 * not the store, so its work is stored only when saveEditor() takes the finished rule from it.
 * editorChanged() tells listeners to fetch editor() again, as the earlier pointer is about to be
 * deleted.
 */
#include "Views/Settings/Logic/CleanupSettingsModel.h"

namespace vimo {

CleanupSettingsModel::CleanupSettingsModel(SettingsStore& store, AppListing& appList, RegexBudget budget,
                                           QObject* parent)
    : SettingsPaneModel(store, parent), appList_(appList), budget_(std::move(budget)) {}

CleanupSettingsModel::~CleanupSettingsModel() = default;

void CleanupSettingsModel::open(std::optional<CleanupRule> rule) {
    // The editor being replaced may still be the sender of what led here: it goes on a later turn.
    if (editor_)
        editor_.release()->deleteLater();
    editor_ = std::make_unique<RuleEditorModel>(std::move(rule), budget_, appList_);
    emit editorChanged();
}

void CleanupSettingsModel::beginAdd() {
    open(std::nullopt);
}

void CleanupSettingsModel::beginEdit(const CleanupRule& rule) {
    open(rule);
}

void CleanupSettingsModel::cancelEditor() {
    if (!editor_)
        return;
    // release() empties the pointer at once, so listeners find no editor, while the object itself
    // lives until the event loop deletes it.
    editor_.release()->deleteLater();
    emit editorChanged();
}

void CleanupSettingsModel::saveEditor() {
    if (!editor_ || !editor_->canSave())
        return;
    const CleanupRule rule = editor_->makeRule();
    store().update([&rule](VimoSettings& s) {
        for (CleanupRule& stored : s.customCleanupRules)
            if (stored.id == rule.id) {
                stored = rule;
                return;
            }
        // Reached for a new rule, and for one deleted while its editor was open, which saving
        // brings back.
        s.customCleanupRules.append(rule);
    });
    cancelEditor();
}

void CleanupSettingsModel::remove(const CleanupRule& rule) {
    store().update([&rule](VimoSettings& s) {
        s.customCleanupRules.removeIf([&rule](const CleanupRule& r) { return r.id == rule.id; });
    });
}

void CleanupSettingsModel::setEnabled(bool enabled, const CleanupRule& rule) {
    store().update([&](VimoSettings& s) {
        for (CleanupRule& stored : s.customCleanupRules)
            if (stored.id == rule.id) {
                // Only the flag is written, since the caller's rule may be an older copy whose
                // other fields must not replace the stored ones.
                stored.isEnabled = enabled;
                return;
            }
    });
}

QString CleanupSettingsModel::scopeText(const CleanupRule& rule) {
    return rule.scope.app ? rule.scope.app->name : QStringLiteral("Any app");
}

} // namespace vimo
