#pragma once

#include "Views/Panel/Logic/PanelFooterContext.h"
#include "Views/Panel/Logic/PanelFooterHints.h"

#include <QWidget>

namespace vimo {

class BelorKeyHintBar;

// The bar at the bottom of the panel: the key hints of the panel's state with the optional leading title, then
// the Settings and Quit buttons. Neither button binds a key.
class PanelFooterView final : public QWidget {
    Q_OBJECT
public:
    explicit PanelFooterView(
        const PanelFooterContext& context = PanelFooterContext::of(PanelFooterContext::Kind::standard),
        QWidget* parent = nullptr);

    // A different context rebuilds the bar.
    void setContext(const PanelFooterContext& context);
    const PanelFooterContext& context() const { return context_; }
    const PanelFooter& footer() const { return footer_; }
    BelorKeyHintBar* bar() const { return bar_; }

signals:
    // Settings ("panel.footer.settings"): open the settings window, then close the panel.
    void settingsRequested();
    // Quit ("panel.footer.quit"): end the program.
    void quitRequested();

private:
    void rebuild();

    PanelFooterContext context_;
    PanelFooter footer_;
    BelorKeyHintBar* bar_ = nullptr;
};

} // namespace vimo
