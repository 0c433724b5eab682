#pragma once

#include "Views/Panel/Logic/PanelBanner.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QStackedLayout;

namespace vimo {

class PanelSearchBar;
class PanelViewModel;
class SettingsReading;

// The panel's root view: from top to bottom the search bar, at most one status banner, the content (the clip list
// beside the optional preview column, or an empty state) and the footer, with Quick Look laid over all of them while
// it is open; on the panel's surface inside a rounded outline. It keeps no state of its own: what it shows follows
// the view model's published state and the settings.
//
// The banner, the list, the preview column, the empty state, the footer and Quick Look are views of their own,
// handed in through the set...View() operations; until one is, a blank placeholder of the same name
// ("panel.placeholder.list", ...) holds its place.
class PanelView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{640, 440};
    static constexpr int kListWidthBesidePreview = 300;
    static constexpr int kPreviewWidth = 340;
    static constexpr int kFooterHeight = 36;
    static constexpr qreal kCornerRadius = 12;

    PanelView(PanelViewModel& viewModel, const SettingsReading& settings, QWidget* parent = nullptr);
    ~PanelView() override;

    PanelSearchBar* searchBar() const { return searchBar_; }

    // Each takes the place of the one before (deleted) and belongs to the panel view from then on. The banner is
    // shown while the view model's state asks for one (bannerChanged() says which), the empty view while the list
    // has no row, the preview column while the preview pane is switched on, Quick Look while it is open.
    void setBannerView(QWidget* view);
    void setListView(QWidget* view);
    void setPreviewView(QWidget* view);
    void setEmptyView(QWidget* view);
    void setFooterView(QWidget* view);
    void setQuickLookView(QWidget* view);

    QWidget* bannerView() const { return banner_; }
    QWidget* listView() const { return list_; }
    QWidget* previewView() const { return preview_; }
    QWidget* emptyView() const { return empty_; }
    QWidget* footerView() const { return footer_; }
    QWidget* quickLookView() const { return quickLook_; }

    // The banner the view model's state asks for now; none when no banner shows.
    const std::optional<PanelBanner>& banner() const { return shownBanner_; }
    // Lays the content out again from the view model and the current settings; every published change of the view
    // model does this by itself.
    void refresh();

signals:
    void bannerChanged(const std::optional<PanelBanner>& banner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(QPointer<QWidget>& current, QWidget* slot, QWidget* view);

    PanelViewModel& viewModel_;
    const SettingsReading& settings_;
    PanelSearchBar* searchBar_;
    QWidget* bannerSlot_;
    QWidget* contentSlot_;
    QStackedLayout* contentPages_;
    QWidget* splitPage_;
    QWidget* listSlot_;
    QWidget* previewSlot_;
    QWidget* emptySlot_;
    QWidget* footerSlot_;
    QWidget* quickLookSlot_;
    QPointer<QWidget> banner_, list_, preview_, empty_, footer_, quickLook_;
    std::optional<PanelBanner> shownBanner_;
};

} // namespace vimo
