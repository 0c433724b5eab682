#pragma once

#include "Views/Settings/Logic/PasteSettingsModel.h"

#include <QWidget>

class QLineEdit;

namespace vimo {

class AppIconProviding;
class AppListChips;
class BelorToggle;
class ChoicePickerBase;

// The Paste pane: what a paste keeps of rich text and fonts, the separator of merged pastes with its custom text,
// what a finished stack leaves on the clipboard, and the AI applications with their labelled blocks. Controls
// write only what the user changes; the custom separator field writes what is typed (see PasteSettingsModel).
class PasteSettingsView final : public QWidget {
    Q_OBJECT
public:
    PasteSettingsView(PasteSettingsModel& model, AppIconProviding* icons, QWidget* parent = nullptr);
    ~PasteSettingsView() override;

    QLineEdit* customSeparatorField() const { return customSeparator_; }
    AppListChips* aiApps() const { return ai_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    PasteSettingsModel& model_;
    ChoicePickerBase* formatting_;
    BelorToggle* destinationFont_;
    ChoicePickerBase* joinWith_;
    QWidget* customRow_;
    QLineEdit* customSeparator_;
    ChoicePickerBase* stackEnds_;
    AppListChips* ai_;
    BelorToggle* labelBlocks_;
};

} // namespace vimo
