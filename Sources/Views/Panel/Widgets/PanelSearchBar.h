#pragma once

#include "Views/Panel/Widgets/PanelMoveRegion.h"

class QLabel;

namespace vimo {

class BelorSymbolView;
class PanelSearchField;
class PanelViewModel;

// The strip at the top of the panel: the magnifier, the application-filter chip while one is set, and the search
// field bound two-way to the view model's search text. A mouse-down on the bar's empty parts moves the panel; so
// does one anywhere on it, field included, while the search text is empty.
class PanelSearchBar final : public PanelMoveRegion {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kHorizontalPadding = 14;
    static constexpr int kSpacing = 8;

    explicit PanelSearchBar(PanelViewModel& viewModel, QWidget* parent = nullptr);

    PanelSearchField* field() const { return field_; }
    // "panel.search.chip"; hidden while no chip is set.
    QLabel* chip() const { return chip_; }
    // The region over the whole bar that moves the panel while the search text is empty.
    QWidget* dragOverlay() const { return overlay_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    PanelViewModel& viewModel_;
    BelorSymbolView* magnifier_;
    QLabel* chip_;
    PanelSearchField* field_;
    QWidget* overlay_;
};

} // namespace vimo
