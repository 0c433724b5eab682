/*
 * Makes the title labels, error lines and switches that settings panes are built from, and sets a
 * switch from code without its signals going out. Label colours are resolved inside the appearance
 * callback rather than stored, so a label does not keep a colour from an earlier appearance.
 */
#include "Views/Settings/Widgets/SettingsControls.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QLabel>
#include <QSignalBlocker>

namespace vimo {

QLabel* settingsRowTitle(const QString& text, QWidget* parent) {
    auto* label = belorPlainLabel(text, BelorFont::body(), parent);
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::text().resolved()); });
    return label;
}

QLabel* settingsErrorLine(const QString& objectName, QWidget* parent) {
    auto* label = belorPlainLabel(QString(), BelorFont::caption(), parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->hide();
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::dangerText().resolved()); });
    return label;
}

BelorToggle* settingsToggle(const QString& title, bool on, const QString& objectName, QWidget* parent) {
    auto* t = new BelorToggle(title, on, parent);
    t->setObjectName(objectName);
    t->switchWidget()->setObjectName(objectName + QStringLiteral(".switch"));
    return t;
}

void showToggleValue(BelorToggle* toggle, bool on) {
    // Blocks signals of the toggle itself, not of the switch inside it, and puts the earlier
    // blocking state back when the function returns. Without it, showing a stored value would run
    // the handlers meant for a user's click.
    const QSignalBlocker blocker(toggle);
    toggle->setOn(on);
}

} // namespace vimo
