#pragma once

#include "Platform/WindowQueries.h"
#include "Views/Panel/Logic/HUDPresenting.h"
#include "Views/Panel/Widgets/PanelNoticeView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace vimo {

// The HUD window: frameless and above everything, it never takes the focus and lets every click through to what
// is below it. Made at the first notice and kept; later notices only replace its content. GUI thread only.
class HUDWindowPresenter final : public HUDPresenting {
public:
    // Room around the card for its shadow.
    static constexpr int kPadding = 16;

    // `isCompositing` says whether the window system draws translucent windows; without that, the window is cut to
    // the card's shape so no dark margin shows. Absent, nothing is taken to composite.
    explicit HUDWindowPresenter(CompositingQuery isCompositing = {});
    ~HUDWindowPresenter() override;

    void present(const PanelNotice& notice, QPoint pointer) override;
    void dismiss() override;

    // None until the first notice.
    QWidget* window() const { return window_.get(); }
    PanelNoticeView* content() const { return content_; }

private:
    void makeWindow();

    CompositingQuery isCompositing_;
    std::unique_ptr<QWidget> window_;
    QPointer<PanelNoticeView> content_;
};

} // namespace vimo
