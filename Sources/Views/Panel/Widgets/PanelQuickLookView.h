#pragma once

#include "Views/Panel/Logic/PanelPreview.h"
#include "Views/Panel/Widgets/PanelPreviewHandlers.h"

#include <QWidget>
#include <optional>

class QAbstractButton;
class QScrollArea;

namespace vimo {

class PanelPreviewBody;
class PanelTextView;
class PanelThumbnail;

// The larger look at the cursor item, drawn inside the panel over everything else: a 600 × 430 window on a dimmed
// backdrop with the item's title, its preview (scrollable, an image scaled to fit) and a footer of key hints.
// Its owner shows it while Quick Look is open, keeps it covering its parent, and hands it the cursor item's title
// and preview; without both only the backdrop shows. The close button, a click on the backdrop, Space and Escape
// ask the owner to close it. The search field keeps the keyboard focus meanwhile: while shown, Quick Look takes
// Space and Escape (without modifiers) for its window before anything else sees them.
class PanelQuickLookView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 600;
    static constexpr int kWindowHeight = 430;
    static constexpr int kImagePixelSize = 1600;

    explicit PanelQuickLookView(const PanelPreviewHandlers& handlers, QWidget* parent = nullptr);

    // The footer's summary: the first meta line, and for an image the byte size at the end of its second line.
    static std::optional<QString> summary(const PanelPreview& preview);

    bool showsScrim() const { return showsScrim_; }
    void setShowsScrim(bool showsScrim);
    // `title` is the cursor item's stored title (masked for secrets).
    void setItem(const std::optional<QString>& title, const std::optional<PanelPreview>& preview);
    void setCleanedShowsOriginal(bool showsOriginal);

    // The parts on show; null when absent.
    // The 600 × 430 window itself.
    QWidget* card() const { return card_; }
    PanelTextView* titleView() const { return title_; }
    QAbstractButton* closeButton() const { return close_; }
    PanelTextView* summaryView() const { return summary_; }
    QScrollArea* scrollArea() const { return scroll_; }
    PanelPreviewBody* body() const { return body_; }
    PanelThumbnail* thumbnail() const { return thumbnail_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void requestClose();
    bool isOurs(QObject* receiver) const;
    void rebuildContent();

    PanelPreviewHandlers handlers_;
    bool showsScrim_ = true;
    bool cleanedShowsOriginal_ = false;
    std::optional<QString> itemTitle_;
    std::optional<PanelPreview> preview_;
    bool pressedOnBackdrop_ = false;

    QWidget* card_;
    PanelTextView* title_;
    QAbstractButton* close_;
    QWidget* content_;
    PanelTextView* summary_;
    QScrollArea* scroll_ = nullptr;
    PanelPreviewBody* body_ = nullptr;
    PanelThumbnail* thumbnail_ = nullptr;
};

} // namespace vimo
