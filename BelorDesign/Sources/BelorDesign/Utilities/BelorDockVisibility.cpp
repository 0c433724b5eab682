#include "BelorDesign/Utilities/BelorDockVisibility.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace vimo {

namespace {

constexpr const char* kKeepsOutOfTaskbar = "belorKeepsOutOfTaskbar";

// Top-level widgets in the order of the application's window list (the order their windows were created);
// QApplication::topLevelWidgets() has no defined order.
QList<QWidget*> windowsInOrder() {
    QList<QWidget*> widgets = QApplication::topLevelWidgets();
    const QWindowList windows = QGuiApplication::topLevelWindows();
    auto rank = [&windows](QWidget* w) {
        const qsizetype i = w->windowHandle() ? windows.indexOf(w->windowHandle()) : -1;
        return i < 0 ? windows.size() : i;
    };
    std::stable_sort(widgets.begin(), widgets.end(), [&](QWidget* a, QWidget* b) { return rank(a) < rank(b); });
    return widgets;
}

} // namespace

BelorDockVisibility::BelorDockVisibility(QObject* parent) : QObject(parent) {
    scheduler_ = [](double seconds, QObject* context, std::function<void()> task) {
        QTimer::singleShot(int(seconds * 1000), context, std::move(task));
    };
    isActive_ = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    keyWindow_ = [] { return QApplication::activeWindow(); };
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

BelorDockVisibility::~BelorDockVisibility() = default;

BelorDockVisibility& BelorDockVisibility::shared() {
    static BelorDockVisibility* instance = new BelorDockVisibility(QCoreApplication::instance());
    return *instance;
}

bool BelorDockVisibility::takesHint(const QWidget* window) {
    if (!window || !window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default: // popups, tool tips, splash screens and the desktop are not in any taskbar
        return false;
    }
}

bool BelorDockVisibility::canBecomeMain(const QWidget* window) {
    if (!window || !window->isWindow() || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
           !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

void BelorDockVisibility::setActivationPolicy(BelorActivationPolicy policy) {
    policy_ = policy;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (takesHint(w) && w->testAttribute(Qt::WA_WState_Created))
            applyHint(w);
}

void BelorDockVisibility::setDockVisibility(bool visible) {
    const BelorActivationPolicy wanted = visible ? BelorActivationPolicy::regular : BelorActivationPolicy::accessory;
    if (policy_ == wanted)
        return;
    QList<QPointer<QWidget>> collected;
    if (isActive_ && isActive_()) {
        for (QWidget* w : windowsInOrder())
            if (canBecomeMain(w))
                collected.append(w);
    }
    const QPointer<QWidget> key = keyWindow_ ? keyWindow_() : nullptr;
    setActivationPolicy(wanted);
    if (collected.isEmpty())
        return;
    QPointer<BelorDockVisibility> self(this);
    scheduler_(kRestoreDelay, this, [self, collected, key] {
        if (self)
            self->restore(collected, key);
    });
}

void BelorDockVisibility::restore(const QList<QPointer<QWidget>>& windows, const QPointer<QWidget>& key) {
    // A window the user closed (or that went away) during the delay stays closed: only windows that are still on
    // screen come back to the front.
    QList<QWidget*> live;
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible())
            live.append(w.data());
    if (live.isEmpty())
        return;
    for (QWidget* w : live)
        w->raise();
    QWidget* target = (key && live.contains(key.data())) ? key.data() : live.last();
    target->raise();
    target->activateWindow();
}

bool BelorDockVisibility::eventFilter(QObject* watched, QEvent* event) {
    // The show event comes before the window is mapped, so the hint is in place when the window manager first
    // sees the window.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (takesHint(w))
            applyHint(w);
    }
    return QObject::eventFilter(watched, event);
}

void BelorDockVisibility::keepOutOfTaskbar(QWidget* window) {
    if (window)
        window->setProperty(kKeepsOutOfTaskbar, true);
}

void BelorDockVisibility::applyHint(QWidget* window) {
    if (applier_)
        applier_(window, policy_ == BelorActivationPolicy::accessory || window->property(kKeepsOutOfTaskbar).toBool());
}

void BelorDockVisibility::setNativeHint(NativeHint hint) {
    applier_ = [hint = std::move(hint)](QWidget* window, bool skipTaskbar) {
        // Before its native window exists a window has nothing to hint; its show event comes back for it.
        if (hint && window && window->testAttribute(Qt::WA_WState_Created))
            hint(quintptr(window->winId()), skipTaskbar);
    };
}

void setDockVisibility(bool visible) {
    BelorDockVisibility::shared().setDockVisibility(visible);
}

} // namespace vimo
