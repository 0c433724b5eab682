#pragma once

#include "Platform/WindowQueries.h"
#include "Views/MenuBar/Widgets/StatusTrayBackend.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

namespace vimo {

// The status item on the desktop's tray through QSystemTrayIcon (a StatusNotifierItem host or an XEmbed tray).
// The tray icon is made only once a tray exists, so that it is made for the kind of tray that is there. One menu
// serves every opening and is filled afresh just before it shows. GUI thread only.
class SystemTrayBackend final : public QObject, public StatusTrayBackend {
    Q_OBJECT
public:
    // `windowRect` tells where an XEmbed tray really put the icon; without it the geometry is Qt's own guess.
    explicit SystemTrayBackend(NativeWindowRect windowRect = {}, QObject* parent = nullptr);
    ~SystemTrayBackend() override;

    void setHandlers(Handlers handlers) override;
    bool isTrayAvailable() const override;
    void showIcon() override;
    bool isIconShown() const override { return icon_ != nullptr; }
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& text) override;
    QRect geometry() const override;
    Qt::KeyboardModifiers keyboardModifiers() const override;
    void popUpMenu() override;

    QMenu& menu() { return menu_; }
    QSystemTrayIcon* trayIcon() const { return icon_.get(); }

    // Object names: "menubar.vimo" for the tray icon, "menubar.menu" for its menu.
    static const char* const kIconName;
    static const char* const kMenuName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMenu();

    NativeWindowRect windowRect_;
    Handlers handlers_;
    QMenu menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QIcon picture_;
    QString toolTip_;
    bool holdsKeyboard_ = false;
};

} // namespace vimo
