#pragma once

#include "BelorDesign/Utilities/LoginItemManaging.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vimo {

// The login item as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<desktop id>.desktop. The entry is written
// atomically (a complete file or none) and read afresh on every isEnabled(). No state of its own.
class LaunchAtLogin final : public LoginItemManaging {
public:
    struct Entry {
        QString desktopFileID; // file name without ".desktop"
        QString name;
        QString executable; // absolute path
        QStringList arguments;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The running application: its desktop file name (else its application name), display name and executable.
    LaunchAtLogin();
    explicit LaunchAtLogin(Entry entry);

    const Entry& entry() const { return entry_; }
    // Where the entry lives, from the environment at the time of the call.
    QString filePath() const;
    static QString autostartDirectory();

    // True when our entry exists and is not switched off (Hidden=true or X-GNOME-Autostart-enabled=false).
    bool isEnabled() const override;
    // true writes the entry, false removes it (removing an absent entry succeeds). Throws LoginItemError.
    void setEnabled(bool enabled) override;

    // The file's text; throws LoginItemError for an executable that cannot be written into an Exec line.
    static QByteArray desktopFileContents(const Entry& entry);
    // One argument of an Exec line, quoted and escaped as the desktop-entry format asks.
    static QString execArgument(const QString& argument);

private:
    Entry entry_;
};

} // namespace vimo
