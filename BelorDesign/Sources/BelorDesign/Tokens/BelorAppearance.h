#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <optional>

namespace vimo {

// Decides whether the library draws its light or its dark values. Qt 6.4 has no colour-scheme query, so the answer
// comes from, in order: an explicit override, the desktop's colour-scheme setting (the settings portal), and the
// lightness of the application palette. When the answer is dark but the palette is light, a matching dark palette
// is installed so that plain Qt widgets agree with the tokens; it is taken away again when the answer turns light.
class BelorAppearance final : public QObject {
    Q_OBJECT
public:
    // Values of the portal's org.freedesktop.appearance color-scheme key.
    enum class DesktopScheme : uint { noPreference = 0, preferDark = 1, preferLight = 2 };

    static BelorAppearance& shared();

    // The rule itself, without any state, so that it can be checked on its own.
    static bool decide(std::optional<bool> overrideDark, std::optional<DesktopScheme> desktop, bool paletteIsDark);
    static bool isDarkPalette(const QPalette& palette);
    static QPalette darkPalette(const QPalette& accentSource);

    bool isDark() const { return dark_; }
    std::optional<bool> override() const { return override_; }
    std::optional<DesktopScheme> desktopScheme() const { return desktop_; }

    // nullopt follows the desktop again.
    void setOverride(std::optional<bool> dark);
    // What the desktop said; the D-Bus watcher feeds this, tests may too.
    void setDesktopScheme(std::optional<DesktopScheme> scheme);
    // Reads the portal once (asynchronously) and follows its SettingChanged signal. Does nothing without a session
    // bus or portal.
    void watchDesktop();
    // Re-reads the palette lightness (after the application changed its palette itself).
    void refresh();

signals:
    void changed(bool dark);

private slots:
    void onPortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    BelorAppearance();
    void apply();

    std::optional<bool> override_;
    std::optional<DesktopScheme> desktop_;
    bool dark_ = false;
    bool watching_ = false;
    bool installedDarkPalette_ = false;
    QPalette originalPalette_;
    bool haveOriginal_ = false;
};

} // namespace vimo
