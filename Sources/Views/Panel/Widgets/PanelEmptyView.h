#pragma once

#include "Views/Panel/Logic/PanelEmptyState.h"

#include <QWidget>

namespace vimo {

class BelorSymbolView;
class PanelTextBlock;

// What fills the content area when nothing is listed: a symbol and two lines, for an empty history or for a
// search without matches.
class PanelEmptyView final : public QWidget {
    Q_OBJECT
public:
    explicit PanelEmptyView(const PanelEmptyState& state = PanelEmptyState::noHistory(), QWidget* parent = nullptr);

    void setState(const PanelEmptyState& state);
    const PanelEmptyState& state() const { return state_; }

    QString symbolName() const;
    QString titleText() const;
    QString detailText() const;
    PanelTextBlock* titleBlock() const { return title_; }
    PanelTextBlock* detailBlock() const { return detail_; }

private:
    PanelEmptyState state_;
    BelorSymbolView* symbol_;
    PanelTextBlock* title_;
    PanelTextBlock* detail_;
};

} // namespace vimo
