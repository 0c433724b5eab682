#pragma once

#include <QWidget>

namespace vimo {

// A region that moves the panel window on mouse-down, as the window manager's own title-bar drag would; what lies
// on it and takes no mouse-down of its own moves the window too. The search bar lays one over itself while the
// search text is empty; the panel view keeps its footer and preview column on them.
class PanelMoveRegion : public QWidget {
    Q_OBJECT
public:
    explicit PanelMoveRegion(QWidget* parent = nullptr);

    // Starts a window-manager move of the window `widget` is in; false when the platform cannot.
    static bool moveWindow(QWidget* widget);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vimo
