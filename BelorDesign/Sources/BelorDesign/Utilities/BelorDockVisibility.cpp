#include "BelorDesign/Utilities/BelorDockVisibility.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace vimo {

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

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
    applier_ = &BelorDockVisibility::applyX11Hint;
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

void BelorDockVisibility::applyHint(QWidget* window) {
    if (applier_)
        applier_(window, policy_ == BelorActivationPolicy::accessory);
}

void BelorDockVisibility::applyX11Hint(QWidget* window, bool skipTaskbar) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t* c = x11->connection();
    if (!c)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    // Before mapping, the property itself is what the window manager reads (Qt keeps atoms it does not manage when
    // it maps the window).
    QList<xcb_atom_t> atoms;
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                atoms.append(data[i]);
        }
        std::free(reply);
    }
    atoms.removeAll(skip);
    if (skipTaskbar)
        atoms.append(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());

    // A mapped window's state belongs to the window manager: ask it (EWMH _NET_WM_STATE client message).
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = skipTaskbar ? 1 : 0; // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
        message.data.data32[1] = skip;
        message.data.data32[2] = 0;
        message.data.data32[3] = 1; // source: a normal application
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(c);
}

void setDockVisibility(bool visible) {
    BelorDockVisibility::shared().setDockVisibility(visible);
}

} // namespace vimo
