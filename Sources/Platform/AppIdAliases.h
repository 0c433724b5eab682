#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vimo {

// The settings' preset tables name applications by their macOS identifiers. On Linux an application is known by
// its desktop-file id, which differs by packaging (distribution package, Flatpak, Snap), so every rule that
// compares an application with a configured one goes through this table (by way of AppIdentity). Only applications with
// a Linux build are here.
namespace AppIdAliases {

struct Alias {
    const char* presetID;
    QStringList desktopIDs;
};

inline const QList<Alias>& table() {
    static const QList<Alias>& aliases = *new QList<Alias>{
        // chat and meeting applications
        {"com.tinyspeck.slackmacgap", {"slack", "com.slack.Slack", "slack_slack"}},
        {"com.microsoft.teams2",
         {"teams", "teams-insiders", "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux"}},
        {"com.hnc.Discord", {"discord", "com.discordapp.Discord", "discord_discord"}},
        {"us.zoom.xos", {"Zoom", "zoom", "us.zoom.Zoom", "zoom-client_zoom-client"}},
        {"Cisco-Systems.Spark", {"webex", "Webex"}},
        {"com.skype.skype", {"skypeforlinux", "com.skype.Client", "skype_skypeforlinux"}},
        {"ru.keepcoder.Telegram",
         {"org.telegram.desktop", "telegramdesktop", "telegram-desktop", "telegram-desktop_telegram-desktop"}},
        {"org.whispersystems.signal-desktop", {"signal-desktop", "org.signal.Signal", "signal-desktop_signal-desktop"}},
        {"Mattermost.Desktop",
         {"mattermost-desktop", "com.mattermost.Desktop", "mattermost-desktop_mattermost-desktop"}},
        {"im.riot.app", {"element-desktop", "io.element.Element", "im.riot.Riot", "element-desktop_element-desktop"}},
        // password managers
        {"com.1password.1password", {"1password", "com.onepassword.OnePassword", "1password_1password"}},
        {"com.bitwarden.desktop", {"bitwarden", "com.bitwarden.desktop", "bitwarden_bitwarden"}},
        {"org.keepassxc.keepassxc", {"org.keepassxc.KeePassXC", "keepassxc", "keepassxc_keepassxc"}},
        {"in.sinew.Enpass-Desktop", {"enpass", "Enpass"}},
        {"me.proton.pass.electron", {"proton-pass", "me.proton.Pass", "proton-pass_proton-pass"}},
        {"com.nordsec.nordpass", {"nordpass", "nordpass_nordpass", "com.nordpass.NordPass"}},
        {"com.keepersecurity.passwordmanager",
         {"keeperpasswordmanager", "keeper-password-manager", "keeper-password-manager_keeper-password-manager"}},
    };
    return aliases;
}

// The Linux desktop ids of a preset application; empty for identifiers without a Linux build or not in the table.
inline QStringList desktopIDs(const QString& presetID) {
    for (const Alias& a : table())
        if (presetID == QLatin1String(a.presetID))
            return a.desktopIDs;
    return {};
}

// The preset identifier a desktop id stands for, if any. Asked on every paste and focus change: a lookup, not a scan.
inline QString presetID(const QString& desktopID) {
    static const QHash<QString, QString>& byDesktopID = *[] {
        auto* map = new QHash<QString, QString>;
        for (const Alias& a : table())
            for (const QString& id : a.desktopIDs)
                map->insert(id, QString::fromLatin1(a.presetID));
        return map;
    }();
    return byDesktopID.value(desktopID);
}

} // namespace AppIdAliases
} // namespace vimo
