#pragma once

#include "Views/Settings/Logic/RuleEditorModel.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vimo {

class AppIconProviding;
class ChoicePickerBase;
class RuleTryItBox;

// The sheet in which the user writes one custom cleanup rule: name, the application it applies to, the match
// kind, what it finds and puts in its place, and the try-it box. A window-modal dialog owned by the pane: Escape
// and Cancel call `onCancel`; Return and Save call `onSave`, Return only while the rule can be saved. It never
// writes the settings itself.
class RuleEditorSheet final : public QDialog {
    Q_OBJECT
public:
    RuleEditorSheet(RuleEditorModel& editor, AppIconProviding* icons, std::function<void()> onCancel,
                    std::function<void()> onSave, QWidget* parent);

    RuleEditorModel& editor() const { return editor_; }
    QDialog* chooser() const { return chooser_; }
    QComboBox* appliesTo() const { return appliesTo_; }
    // As choosing "Choose App…" in the Applies to picker.
    void openChooser();

    static constexpr auto kChooseAppTag = "choose-app";

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshAppliesTo();
    void refreshPreview();

    RuleEditorModel& editor_;
    AppIconProviding* icons_;
    std::function<void()> onCancel_;
    std::function<void()> onSave_;
    QLineEdit* name_;
    QComboBox* appliesTo_;
    ChoicePickerBase* match_;
    QLineEdit* find_;
    QWidget* error_;
    QLabel* errorText_;
    QLineEdit* replace_;
    RuleTryItBox* tryIt_;
    QPushButton* cancel_;
    QPushButton* save_;
    QPointer<QDialog> chooser_;
    bool catalogRequested_ = false;
};

} // namespace vimo
