/*
 * Holds the built-in application lists and picks entries from them by preset version. Each row
 * carries the version that introduced it: apps() takes the rows up to a given version, added()
 * takes the ones that came after it, and the default lists are apps() run at currentVersion.
 * Tables and defaults are built on first use, then handed out by const reference.
 */
#include "Models/AppPresets.h"

namespace vimo {

namespace {
AppPreset p(const char* id, const char* name, qint64 since) {
    return AppPreset{AppRef{QString::fromUtf8(id), QString::fromUtf8(name)}, since};
}
} // namespace

namespace AppPresets {

const QList<AppPreset>& protectedApps() {
    // The static is a reference to a heap list that is never deleted, so nothing is destroyed at
    // exit while another thread may still be reading. The other tables and the default lists are
    // held the same way.
    static const QList<AppPreset>& table = *new QList<AppPreset>{
        p("com.openai.chat", "ChatGPT", 1),
        p("com.anthropic.claudefordesktop", "Claude", 1),
        p("ai.perplexity.mac", "Perplexity", 1),
        p("com.tinyspeck.slackmacgap", "Slack", 1),
        p("com.microsoft.teams2", "Teams", 1),
        p("com.hnc.Discord", "Discord", 1),
        p("com.openai.codex", "ChatGPT", 2),
        p("ai.perplexity.macv3", "Perplexity", 2),
        p("com.google.GeminiMacOS", "Gemini", 2),
        p("com.glean.desktop", "Glean", 2),
        p("us.zoom.xos", "Zoom", 2),
        p("Cisco-Systems.Spark", "Webex", 2),
        p("com.skype.skype", "Skype", 2),
        p("ru.keepcoder.Telegram", "Telegram", 2),
        p("org.whispersystems.signal-desktop", "Signal", 2),
        p("net.whatsapp.WhatsApp", "WhatsApp", 2),
        p("com.apple.MobileSMS", "Messages", 2),
        p("Mattermost.Desktop", "Mattermost", 2),
        p("im.riot.app", "Element", 2),
    };
    return table;
}

const QList<AppPreset>& ignored() {
    static const QList<AppPreset>& table = *new QList<AppPreset>{
        p("com.1password.1password", "1Password", 1),
        p("com.bitwarden.desktop", "Bitwarden", 1),
        p("com.apple.Passwords", "Passwords", 1),
        p("org.keepassxc.keepassxc", "KeePassXC", 1),
        p("com.apple.keychainaccess", "Keychain Access", 1),
        p("com.lastpass.lastpassmacdesktop", "LastPass", 2),
        p("in.sinew.Enpass-Desktop", "Enpass", 2),
        p("me.proton.pass.electron", "Proton Pass", 2),
        p("com.nordsec.nordpass", "NordPass", 2),
        p("com.keepersecurity.passwordmanager", "Keeper", 2),
    };
    return table;
}

// Each row here also stands in protectedApps() with the same id, name and version. They are
// separate copies, so an edit to one table does not reach the other.
const QList<AppPreset>& ai() {
    static const QList<AppPreset>& table = *new QList<AppPreset>{
        p("com.openai.chat", "ChatGPT", 1),        p("com.anthropic.claudefordesktop", "Claude", 1),
        p("ai.perplexity.mac", "Perplexity", 1),   p("com.openai.codex", "ChatGPT", 2),
        p("ai.perplexity.macv3", "Perplexity", 2), p("com.google.GeminiMacOS", "Gemini", 2),
        p("com.glean.desktop", "Glean", 2),
    };
    return table;
}

// For ai(), upTo 1 gives the three version 1 rows and upTo 2 gives all seven; upTo 0 gives an
// empty list.
QList<AppRef> apps(const QList<AppPreset>& presets, qint64 upTo) {
    QList<AppRef> out;
    for (const AppPreset& preset : presets)
        if (preset.since <= upTo)
            out.append(preset.app);
    return out;
}

// For ai(), after 1 gives the four version 2 rows, and after 2 gives none. The upper bound holds
// back rows numbered above currentVersion until that constant is raised.
QList<AppRef> added(const QList<AppPreset>& presets, qint64 after) {
    QList<AppRef> out;
    for (const AppPreset& preset : presets)
        if (preset.since > after && preset.since <= currentVersion)
            out.append(preset.app);
    return out;
}

} // namespace AppPresets

namespace AppRefDefaults {
const QList<AppRef>& defaultProtected() {
    static const QList<AppRef>& list =
        *new QList<AppRef>(AppPresets::apps(AppPresets::protectedApps(), AppPresets::currentVersion));
    return list;
}
const QList<AppRef>& defaultIgnored() {
    static const QList<AppRef>& list =
        *new QList<AppRef>(AppPresets::apps(AppPresets::ignored(), AppPresets::currentVersion));
    return list;
}
const QList<AppRef>& defaultAI() {
    static const QList<AppRef>& list =
        *new QList<AppRef>(AppPresets::apps(AppPresets::ai(), AppPresets::currentVersion));
    return list;
}
} // namespace AppRefDefaults

} // namespace vimo
