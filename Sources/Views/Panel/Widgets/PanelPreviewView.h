#pragma once

#include "Views/Panel/Logic/PanelPreview.h"
#include "Views/Panel/Logic/PanelTray.h"
#include "Views/Panel/Widgets/PanelPreviewHandlers.h"

#include <QWidget>
#include <optional>

namespace vimo {

class PanelPreviewBody;
class PanelTextView;
class PanelTrayView;

// The right-hand column of the panel: the cursor item's preview cut to the space above its meta lines, and the
// tray of a multi-selection at the bottom. It shows what it is given and writes back only through the handlers;
// its owner hands it every new preview, tray and switch position.
class PanelPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 14;

    explicit PanelPreviewView(const PanelPreviewHandlers& handlers, QWidget* parent = nullptr);

    const std::optional<PanelPreview>& preview() const { return preview_; }
    void setPreview(const std::optional<PanelPreview>& preview);
    const std::optional<PanelTray>& tray() const { return tray_; }
    void setTray(const std::optional<PanelTray>& tray);
    bool cleanedShowsOriginal() const { return cleanedShowsOriginal_; }
    void setCleanedShowsOriginal(bool showsOriginal);

    // The parts on show; null when absent.
    PanelPreviewBody* body() const { return body_; }
    QWidget* metaBlock() const { return meta_; }
    QList<PanelTextView*> metaLines() const;
    PanelTrayView* trayView() const { return trayView_; }
    // The frame the body is cut to.
    QWidget* bodyFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PanelPreviewHandlers handlers_;
    std::optional<PanelPreview> preview_;
    std::optional<PanelTray> tray_;
    bool cleanedShowsOriginal_ = false;
    QWidget* frame_;
    PanelPreviewBody* body_ = nullptr;
    QWidget* meta_ = nullptr;
    PanelTrayView* trayView_ = nullptr;
};

} // namespace vimo
