#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vimo {

// Whether the program shows up among the desktop's running programs. There is no Dock here: "regular" puts the
// program's windows in the taskbar and window switcher, "accessory" keeps them out through the skip-taskbar hint.
enum class BelorActivationPolicy { regular, accessory };

// The activation policy of the running application and Dock visibility on top of it. Every top-level window of the
// program carries the hint of the current policy, also windows created later. GUI thread only.
class BelorDockVisibility final : public QObject {
    Q_OBJECT
public:
    // Runs `task` once after `seconds` on `context`'s thread, unless `context` is gone.
    using Scheduler = std::function<void(double seconds, QObject* context, std::function<void()> task)>;
    // Puts the hint on one window (true: keep it out of the taskbar).
    using HintApplier = std::function<void(QWidget* window, bool skipTaskbar)>;
    // The same for one native window, by its id. The library knows no windowing system: the program hands in the
    // platform's own. Without one (or an applier) no window is hinted.
    using NativeHint = std::function<void(quintptr nativeWindow, bool skipTaskbar)>;

    static constexpr double kRestoreDelay = 0.2;

    explicit BelorDockVisibility(QObject* parent = nullptr);
    ~BelorDockVisibility() override;

    // The instance the program uses, created on first use (after the application object exists).
    static BelorDockVisibility& shared();

    BelorActivationPolicy activationPolicy() const { return policy_; }
    // Sets the policy and the hint of every top-level window, without the window restore of setDockVisibility().
    void setActivationPolicy(BelorActivationPolicy policy);

    // Regular when `visible`, accessory otherwise; nothing when the policy already matches. When the program is
    // active, the windows that were in front are brought back to the front 0.2 s later (switching the hint makes
    // some window managers re-stack them) and the key window is made key again.
    void setDockVisibility(bool visible);

    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }
    void setHintApplier(HintApplier applier) { applier_ = std::move(applier); }
    // An applier that hints each window once its native window exists; replaces the applier.
    void setNativeHint(NativeHint hint);
    // Whether the program is the active application (default: the application state).
    void setIsActiveSource(std::function<bool()> source) { isActive_ = std::move(source); }
    // The window that has the keyboard focus (default: QApplication::activeWindow()).
    void setKeyWindowSource(std::function<QWidget*()> source) { keyWindow_ = std::move(source); }

    // A visible top-level window that could be the program's main window: an ordinary window or dialog that takes
    // focus (not a tool palette, popup or floating panel).
    static bool canBecomeMain(const QWidget* window);
    // The windows the hint applies to: top-level windows that the window manager manages.
    static bool takesHint(const QWidget* window);
    // Keeps a window out of the taskbar under either policy: a floating panel that opens over other programs is
    // no window to switch to, even while the program's other windows are listed.
    static void keepOutOfTaskbar(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHint(QWidget* window);
    void restore(const QList<QPointer<QWidget>>& windows, const QPointer<QWidget>& key);

    BelorActivationPolicy policy_ = BelorActivationPolicy::regular;
    Scheduler scheduler_;
    HintApplier applier_;
    std::function<bool()> isActive_;
    std::function<QWidget*()> keyWindow_;
};

// setDockVisibility on the shared instance.
void setDockVisibility(bool visible);

} // namespace vimo
