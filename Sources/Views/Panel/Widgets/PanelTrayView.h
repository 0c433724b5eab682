#pragma once

#include "Views/Panel/Logic/PanelTray.h"
#include "Views/Panel/Widgets/PanelImageSource.h"
#include "Views/Panel/Widgets/PanelWidgetSupport.h"

#include <QImage>
#include <QWidget>
#include <optional>

namespace vimo {

// One numbered tile of the tray: a 36-point square showing the clip, with its number on a badge over the
// top-leading corner. The badge reaches 5 points out of the square, so the tile is that much larger above and before.
class PanelTrayTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 36;
    static constexpr int kBadgeOverhang = 5;
    static constexpr int kThumbnailPixelSize = 96;

    PanelTrayTile(const PanelTray::Entry& entry, const PanelImageSource& images, QWidget* parent = nullptr);

    const PanelTray::Entry& entry() const { return entry_; }
    // An image tile's thumbnail once cached or loaded.
    const std::optional<QImage>& image() const { return image_; }
    // The square, in the tile's coordinates.
    QRect square() const { return {kBadgeOverhang, kBadgeOverhang, kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PanelTray::Entry entry_;
    std::optional<QImage> image_;
};

// The "+3" tile for the selected clips beyond the tiles shown.
class PanelTrayCountTile final : public QWidget {
    Q_OBJECT
public:
    explicit PanelTrayCountTile(int hiddenCount, QWidget* parent = nullptr);
    int hiddenCount() const { return hiddenCount_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int hiddenCount_;
};

// What a paste of the multi-selection will do: its title, up to six numbered tiles in list order, a count tile for
// the rest and short notes. It only shows; nothing in it reacts to the pointer.
class PanelTrayView final : public PanelEdgedWidget {
    Q_OBJECT
public:
    PanelTrayView(const PanelTray& tray, const PanelImageSource& images, QWidget* parent = nullptr);

    const PanelTray& tray() const { return tray_; }

private:
    PanelTray tray_;
};

} // namespace vimo
