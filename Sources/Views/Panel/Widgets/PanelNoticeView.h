#pragma once

#include "Views/Panel/Logic/PanelNotice.h"

#include <QWidget>

namespace vimo {

// The HUD card of one notice: its symbol, title and caption on the design library's HUD.
class PanelNoticeView final : public QWidget {
    Q_OBJECT
public:
    explicit PanelNoticeView(const PanelNotice& notice, QWidget* parent = nullptr);

    const PanelNotice& notice() const { return notice_; }
    // The card itself, without the room its shadow takes.
    QWidget* card() const { return card_; }

private:
    PanelNotice notice_;
    QWidget* card_;
};

} // namespace vimo
