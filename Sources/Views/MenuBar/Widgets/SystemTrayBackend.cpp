#include "Views/MenuBar/Widgets/SystemTrayBackend.h"

#include "Platform/X11/XInputOwnGrab.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

namespace vimo {

const char* const SystemTrayBackend::kIconName = "menubar.vimo";
const char* const SystemTrayBackend::kMenuName = "menubar.menu";

SystemTrayBackend::SystemTrayBackend(QObject* parent) : QObject(parent) {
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
    return icon_ ? icon_->geometry() : QRect();
}

Qt::KeyboardModifiers SystemTrayBackend::keyboardModifiers() const {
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
