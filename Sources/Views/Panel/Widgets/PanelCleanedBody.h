#pragma once

#include "Views/Panel/Logic/PanelCleanedPreview.h"
#include "Views/Panel/Widgets/PanelPreviewHandlers.h"
#include "Views/Panel/Widgets/PanelTextView.h"

#include <QWidget>

namespace vimo {

class BelorSegmentedSwitch;

// A text that cleaning changes: the switch between what will be pasted and the original, which shows what was
// taken out struck through.
class PanelCleanedBody final : public QWidget {
    Q_OBJECT
public:
    PanelCleanedBody(const PanelCleanedPreview& cleaned, const PanelPreviewHandlers& handlers, bool showsOriginal,
                     QWidget* parent = nullptr);

    // The original with every removed span that lies within it struck through in the danger colours.
    static PanelStyledText original(const PanelCleanedPreview& cleaned);

    bool showsOriginal() const { return showsOriginal_; }
    void setShowsOriginal(bool showsOriginal);
    BelorSegmentedSwitch* switchControl() const { return switch_; }
    PanelTextView* textView() const { return text_; }

private:
    void showText();

    PanelCleanedPreview cleaned_;
    bool showsOriginal_;
    BelorSegmentedSwitch* switch_;
    PanelTextView* text_;
};

} // namespace vimo
