/*
 * Keeps one light-or-dark answer for the whole process and makes the application's palette and
 * indicator style agree with it. Overrides and desktop reports are stored and then go through
 * refresh, which saves the application's own palette, asks decide, lets apply install or remove
 * the dark palette, and emits changed only if the answer flipped. The saved palette and the
 * installedDarkPalette_ flag belong together: the palette may be read again only while the flag is
 * false. Desktop reports arrive over D-Bus, first from one asynchronous read and then from a
 * signal.
 */
#include "BelorDesign/Tokens/BelorAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace vimo {

namespace {
const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kPortalInterface = "org.freedesktop.portal.Settings";
const char* const kNamespace = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
std::optional<BelorAppearance::DesktopScheme> schemeFromVariant(QVariant value) {
    // The limit of three rounds ends the loop whatever the nesting. A value still wrapped after
    // that fails the conversion to a number and gives nullopt.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint raw = value.toUInt(&ok);
    // The check has to come before the cast, so that only the enumerators 0 to 2 can result. For
    // decide, nullopt and noPreference mean the same: the palette answers.
    if (!ok || raw > 2)
        return std::nullopt;
    return static_cast<BelorAppearance::DesktopScheme>(raw);
}
// Fusion draws an empty check box or radio button on a dark window as a dark square whose outline is hardly
// lighter than the window, so an unchecked box all but disappears. This keeps the application's style and gives
// those indicators an outline that reads wherever the palette is dark.
class BelorIndicatorStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The wrapped style paints first, so the outline lies on top of its indicator, and every
        // other element passes through unchanged.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
        if (!option || !painter || !(box || element == PE_IndicatorRadioButton) ||
            !BelorAppearance::isDarkPalette(option->palette))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor edge = option->palette.color(QPalette::WindowText);
        edge.setAlphaF(option->state & State_Enabled ? 0.55f : 0.3f);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        // A pen one pixel wide is centred on its path. Moving the path in by half a pixel keeps
        // the stroke inside the rectangle and on whole pixels: for a 16-pixel box the path runs
        // from 0.5 to 15.5 and the stroke covers 0 to 16.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box)
            painter->drawRect(r);
        else
            painter->drawEllipse(r);
        painter->restore();
    }
};

// Once per application, over whatever style it has.
void installIndicatorStyle() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Styles need a QApplication, so a plain QGuiApplication gets none. The cast stops a second
    // wrapping, since apply comes through here on every refresh.
    if (!app || dynamic_cast<BelorIndicatorStyle*>(QApplication::style()))
        return;
    // The base style is passed by name, so the proxy creates its own instance instead of sharing
    // the one being replaced. QApplication takes ownership of the proxy.
    QApplication::setStyle(new BelorIndicatorStyle(QApplication::style()->name()));
}

} // namespace

BelorAppearance& BelorAppearance::shared() {
    // The object is never deleted, so no destructor of it runs after the application object is
    // gone.
    static BelorAppearance* instance = new BelorAppearance;
    return *instance;
}

// Built before a QGuiApplication exists, the service has no palette, answers light and does not
// queue watchDesktop. A later refresh picks the palette up.
BelorAppearance::BelorAppearance() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        originalPalette_ = QGuiApplication::palette();
        haveOriginal_ = true;
    }
    dark_ = decide(override_, desktop_, haveOriginal_ && isDarkPalette(originalPalette_));
    apply();
    // A real desktop session follows the desktop's setting from the start; offscreen runs (tests, the gallery)
    // keep to the palette and to explicit overrides.
    const QString platform = QGuiApplication::platformName();
    // The queued call runs from the event loop, so the constructor returns before the session bus
    // is touched.
    if (haveOriginal_ && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMetaObject::invokeMethod(this, &BelorAppearance::watchDesktop, Qt::QueuedConnection);
}

bool BelorAppearance::decide(std::optional<bool> overrideDark, std::optional<DesktopScheme> desktop,
                             bool paletteIsDark) {
    // This tests whether an override is present, not its value: an override of false forces light
    // even on a dark desktop.
    if (overrideDark)
        return *overrideDark;
    // An empty optional equals neither enumerator, so no report and noPreference both fall through
    // to the palette. With preferLight and a dark palette the answer is light.
    if (desktop == DesktopScheme::preferDark)
        return true;
    if (desktop == DesktopScheme::preferLight)
        return false;
    return paletteIsDark;
}

bool BelorAppearance::isDarkPalette(const QPalette& palette) {
    // Lightness is the mean of the largest and smallest component, from 0 to 255. The window
    // colour of darkPalette, (50, 50, 52), gives 51 and so counts as dark.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette BelorAppearance::darkPalette(const QPalette& accentSource) {
    QPalette p;
    const QColor window(50, 50, 52), base(30, 30, 32), text(245, 245, 247), disabled(128, 128, 132);
    const QColor button(60, 60, 63);
    // The highlight is carried over from the source palette, so the accent colour stays the same
    // when the dark palette goes in.
    QColor accent = accentSource.color(QPalette::Active, QPalette::Highlight);
    if (!accent.isValid())
        accent = QColor(10, 132, 255);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, QColor(140, 140, 145));
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accent.lighter(130));
        // The bevel shades must stay in order around the button colour. From its brightest
        // component, 63, they come to about 94, 79, 52 and 42 for Light, Midlight, Mid and Dark.
        p.setColor(group, QPalette::Light, button.lighter(150));
        p.setColor(group, QPalette::Midlight, button.lighter(125));
        p.setColor(group, QPalette::Mid, button.darker(120));
        p.setColor(group, QPalette::Dark, button.darker(150));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, disabled);
    return p;
}

void BelorAppearance::setOverride(std::optional<bool> dark) {
    override_ = dark;
    refresh();
}

void BelorAppearance::setDesktopScheme(std::optional<DesktopScheme> scheme) {
    desktop_ = scheme;
    refresh();
}

void BelorAppearance::refresh() {
    const bool guiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // While the dark palette is installed, the application palette is this class's own. Saving it
    // here would lose the original, and turning light again would have nothing to restore.
    if (guiApp && !installedDarkPalette_) {
        originalPalette_ = QGuiApplication::palette();
        haveOriginal_ = true;
    }
    const bool wasDark = dark_;
    dark_ = decide(override_, desktop_, haveOriginal_ && isDarkPalette(originalPalette_));
    // The palette is switched before the signal goes out, so slots connected to changed already
    // see colours that match the new answer.
    apply();
    if (wasDark != dark_)
        emit changed(dark_);
}

void BelorAppearance::apply() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !haveOriginal_)
        return;
    installIndicatorStyle();
    const bool paletteDark = isDarkPalette(originalPalette_);
    // The dark palette goes in only over a light original; an application that is already dark
    // keeps its own colours.
    if (dark_ && !paletteDark && !installedDarkPalette_) {
        // The flag is set before the palette, so a palette-change handler that calls refresh does
        // not save the dark palette as the original.
        installedDarkPalette_ = true;
        QGuiApplication::setPalette(darkPalette(originalPalette_));
    } else if ((!dark_ || paletteDark) && installedDarkPalette_) {
        installedDarkPalette_ = false;
        QGuiApplication::setPalette(originalPalette_);
    }
}

void BelorAppearance::watchDesktop() {
    if (watching_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Set only once the bus is connected, so a call that found no bus can be repeated, while a
    // second successful one cannot connect the signal twice.
    watching_ = true;
    // Subscribing before the read leaves no gap in which a change could go unnoticed. The slot is
    // matched by its text, so its name and parameter types must stay in step with the declaration.
    bus.connect(kPortalService, kPortalPath, kPortalInterface, "SettingChanged", this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface, "Read");
    read << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // The call does not block the interface and fails after two seconds without an answer. The
    // watcher is a child of this object until the handler disposes of it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariant> reply = *w;
        // No portal or no such key: the palette decides, as before.
        if (!reply.isError())
            setDesktopScheme(schemeFromVariant(reply.value()));
        // The watcher is still emitting its signal here, so it must not be deleted directly.
        w->deleteLater();
    });
}

void BelorAppearance::onPortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    // The signal reports changes to other settings too, so both names have to match. An unusable
    // value clears the stored scheme and the palette decides again.
    if (nameSpace == QLatin1String(kNamespace) && key == QLatin1String(kKey))
        setDesktopScheme(schemeFromVariant(value.variant()));
}

} // namespace vimo
