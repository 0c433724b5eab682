#pragma once

#include <QWidget>
#include <functional>

namespace vimo {

// The floating panel's window: frameless, above other windows, on every desktop, out of the taskbar and the pager,
// 640 × 440, with rounded corners (translucent under a compositing manager, cut to shape without one). It can take
// the keyboard focus but is never a main window, and it reports when it loses the focus. Kept for the life of the
// program: hiding it neither closes nor deletes it. GUI thread only.
class PanelWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{640, 440};
    static constexpr qreal kCornerRadius = 12;

    struct Options {
        // Whether a compositing manager draws translucent windows; none: it is taken that none does.
        std::function<bool()> isCompositing;
        // Puts the platform's floating-panel hints on the native window; called before every mapping.
        std::function<void(quintptr nativeWindow)> floatingHints;
    };

    // The only way to make one: around its content, which it owns.
    explicit PanelWindow(QWidget* contentView, Options options = {});
    ~PanelWindow() override;

    QWidget* contentView() const { return content_; }
    // Whether the corners are cut by a shape mask (no compositing manager at the last showing).
    bool isShaped() const { return !mask().isEmpty(); }

    // Each time the window stops being the active window, after Qt has taken note of it.
    std::function<void()> onResignKey;
    // The window manager asked to close the window (a close key of its own): the panel hides instead.
    std::function<void()> onCloseRequest;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Options options_;
    QWidget* content_;
    bool translucent_ = false;
};

} // namespace vimo
