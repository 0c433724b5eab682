#pragma once

#include "Views/Panel/Widgets/PanelPreviewHandlers.h"

#include <QObject>
#include <functional>

namespace vimo {

class AppRouting;
class PanelBannerView;
class PanelEmptyView;
class PanelFooterView;
class PanelListView;
class PanelPreviewView;
class PanelQuickLookView;
class PanelView;
class PanelViewModel;
class ThumbnailCache;

// Puts the list, the preview column, the footer, the banner, the empty state and Quick Look into the panel view's
// places and keeps each of them showing the view model's published state; the views' clicks, menu choices and
// buttons go back to the view model. It belongs to the panel view and goes with it. GUI thread only.
//
// Images never hold up the GUI thread: the rows and tiles show what the thumbnail cache holds and load the rest on
// the view model's executor, and so do the preview column and Quick Look with their larger images.
class PanelContent final : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // The footer's Settings button, before the panel closes.
        std::function<void()> openSettings;
        // The footer's Quit button; QCoreApplication::quit when absent.
        std::function<void()> quit;
    };

    // The view model, the cache and whatever the actions reach must outlive the panel view.
    static PanelContent* install(PanelView& view, PanelViewModel& viewModel, const ThumbnailCache& thumbnails,
                                 Actions actions);

    PanelListView* list() const { return list_; }
    PanelPreviewView* preview() const { return preview_; }
    PanelFooterView* footer() const { return footer_; }
    PanelBannerView* banner() const { return banner_; }
    PanelEmptyView* empty() const { return empty_; }
    PanelQuickLookView* quickLook() const { return quickLook_; }

private:
    PanelContent(PanelView& view, PanelViewModel& viewModel, const ThumbnailCache& thumbnails, Actions actions);

    PanelPreviewHandlers handlers();
    void showSections();
    void showPreview();
    void showFooter();
    void showEmptyState();
    void showQuickLook();

    PanelView& view_;
    PanelViewModel& viewModel_;
    const ThumbnailCache& thumbnails_;
    Actions actions_;
    PanelListView* list_;
    PanelPreviewView* preview_;
    PanelFooterView* footer_;
    PanelBannerView* banner_;
    PanelEmptyView* empty_;
    PanelQuickLookView* quickLook_;
};

} // namespace vimo
