#include "Views/MenuBar/Widgets/SystemTrayBackend.h"

#include "Platform/X11/XInputOwnGrab.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstring>

namespace vimo {

namespace {

// The window Qt made for the icon an XEmbed tray holds; none when there is no such window (a StatusNotifierItem host
// draws the icon itself). The process has one tray icon, so the one window Qt makes for it is the one.
QWidget* embeddedIconWindow() {
    QWidget* icon = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (std::strcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0 && w->internalWinId())
            icon = w;
    return icon;
}

} // namespace

const char* const SystemTrayBackend::kIconName = "menubar.vimo";
const char* const SystemTrayBackend::kMenuName = "menubar.menu";

SystemTrayBackend::SystemTrayBackend(NativeWindowRect windowRect, QObject* parent)
    : QObject(parent), windowRect_(std::move(windowRect)) {
    menu_.setObjectName(QString::fromLatin1(kMenuName));
    connect(&menu_, &QMenu::aboutToShow, this, &SystemTrayBackend::fillMenu);
    menu_.installEventFilter(this);
}

SystemTrayBackend::~SystemTrayBackend() {
    menu_.removeEventFilter(this);
    if (holdsKeyboard_)
        x11::ownKeyboardGrabActive().fetch_sub(1);
    if (icon_)
        icon_->hide();
}

void SystemTrayBackend::setHandlers(Handlers handlers) {
    handlers_ = std::move(handlers);
    fillMenu();
}

bool SystemTrayBackend::isTrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayBackend::showIcon() {
    if (icon_)
        return;
    icon_ = std::make_unique<QSystemTrayIcon>(picture_);
    icon_->setObjectName(QString::fromLatin1(kIconName));
    icon_->setToolTip(toolTip_);
    // A host that draws the menu itself (StatusNotifierItem) gets it from here; an XEmbed tray opens it on a
    // right press before it reports the click.
    icon_->setContextMenu(&menu_);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        Activation a = Activation::unknown;
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            a = Activation::trigger;
            break;
        case QSystemTrayIcon::Context:
            a = Activation::context;
            break;
        case QSystemTrayIcon::DoubleClick:
            a = Activation::doubleClick;
            break;
        case QSystemTrayIcon::MiddleClick:
            a = Activation::middleClick;
            break;
        case QSystemTrayIcon::Unknown:
            break;
        }
        if (handlers_.activated)
            handlers_.activated(a);
    });
    icon_->show();
}

void SystemTrayBackend::setIcon(const QIcon& icon) {
    picture_ = icon;
    if (icon_)
        icon_->setIcon(icon);
}

void SystemTrayBackend::setToolTip(const QString& text) {
    toolTip_ = text;
    if (icon_)
        icon_->setToolTip(text);
}

QRect SystemTrayBackend::geometry() const {
    if (!icon_)
        return {};
    // Qt takes the embedded icon window for a top-level one at the tray's own origin; the server knows better.
    if (QWidget* window = windowRect_ ? embeddedIconWindow() : nullptr)
        if (const std::optional<QRect> rect = windowRect_(window->internalWinId())) {
            const qreal ratio = window->devicePixelRatioF();
            return QRect(qRound(rect->x() / ratio), qRound(rect->y() / ratio), qRound(rect->width() / ratio),
                         qRound(rect->height() / ratio));
        }
    return icon_->geometry();
}

Qt::KeyboardModifiers SystemTrayBackend::keyboardModifiers() const {
    // An XEmbed tray's click reaches our own icon window and is being delivered now: its modifiers are the ones it
    // was made with, even when Ctrl is already up again. A host that only reports the click (StatusNotifierItem)
    // leaves asking the keyboard as it is now.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return QGuiApplication::keyboardModifiers();
    return QGuiApplication::queryKeyboardModifiers();
}

void SystemTrayBackend::popUpMenu() {
    if (!menu_.isVisible())
        menu_.popup(QCursor::pos());
}

void SystemTrayBackend::fillMenu() {
    menu_.clear();
    if (!handlers_.menuItems)
        return;
    for (const StatusMenuItem& item : handlers_.menuItems()) {
        if (item.kind == StatusMenuItem::Kind::separator) {
            menu_.addSeparator();
            continue;
        }
        QAction* action = menu_.addAction(item.title);
        const StatusMenuAction chosen = item.action;
        connect(action, &QAction::triggered, this, [this, chosen] {
            if (handlers_.chosen)
                handlers_.chosen(chosen);
        });
    }
}

bool SystemTrayBackend::eventFilter(QObject* watched, QEvent* event) {
    // An open menu holds the keyboard (a popup grabs it on X11); the secure-input probe must not take our own
    // grab for a password prompt's.
    if (watched == &menu_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool holds = event->type() == QEvent::Show;
        if (holds != holdsKeyboard_) {
            holdsKeyboard_ = holds;
            x11::ownKeyboardGrabActive().fetch_add(holds ? 1 : -1);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vimo
