/*
 * Shared building blocks for settings panes: the outer form, toggles that report user changes to a
 * model, and labels whose colours follow the appearance. Toggles work as a pair of paths:
 * writeOnToggle() carries a flip to the model, and showToggleValue() brings a stored value back
 * without setting off the first path.
 */
#include "Views/Settings/Widgets/PaneControls.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/SettingsForm.h"

#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vimo {

// The pane must not have a layout yet, because Qt refuses to install a second one. The form is a
// child of the pane, so the caller does not delete it.
SettingsForm* settingsPaneForm(QWidget* pane, const QString& objectName) {
    pane->setObjectName(objectName);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(pane);
    layout->addWidget(form);
    return form;
}

void followSheetPalette(QWidget* sheet, QWidget* owner) {
    // The owner is tracked weakly because the callback may run after it is gone. In that case the
    // sheet keeps the highlight colour it already has.
    QPointer<QWidget> parent = owner;
    belorFollowAppearance(sheet, [sheet, parent] {
        // Starts from a copy of the sheet's palette so that roles other than Window and Highlight
        // keep their values.
        QPalette palette = sheet->palette();
        palette.setColor(QPalette::Window, BelorColors::surface().resolved());
        if (parent)
            palette.setColor(QPalette::Highlight, parent->palette().color(QPalette::Highlight));
        sheet->setPalette(palette);
    });
}

void writeOnToggle(BelorToggle* toggle, SettingsPaneModel& model, bool VimoSettings::*field) {
    // The model is the connection's context object, so the link ends when either the model or the
    // toggle is destroyed and the captured reference is not used after that.
    QObject::connect(toggle, &BelorToggle::toggled, &model, [&model, field](bool on) { model.set(field, on); });
}

BelorToggle* settingsToggle(const QString& title, bool on, const QString& objectName, QWidget* parent) {
    auto* t = new BelorToggle(title, on, parent);
    t->setObjectName(objectName);
    // For example, "settings.general.showInDock" names the toggle, and its inner switch becomes
    // "settings.general.showInDock.switch".
    t->switchWidget()->setObjectName(objectName + QStringLiteral(".switch"));
    return t;
}

void showToggleValue(BelorToggle* toggle, bool on) {
    // Without the blocker, setOn() could emit toggled and a refresh would write the value straight
    // back to the model. The block lifts when the function returns.
    const QSignalBlocker blocker(toggle);
    toggle->setOn(on);
}

QLabel* settingsErrorLine(const QString& objectName, QWidget* parent) {
    auto* label = belorPlainLabel(QString(), BelorFont::caption(), parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->hide();
    // The colour is looked up inside the callback, not captured, so a switch between light and
    // dark picks up the matching one.
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::dangerText().resolved()); });
    return label;
}

QLabel* settingsRowTitle(const QString& text, QWidget* parent) {
    auto* label = belorPlainLabel(text, BelorFont::body(), parent);
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::text().resolved()); });
    return label;
}

QLabel* settingsCaption(const QString& text, QWidget* parent) {
    auto* label = belorPlainLabel(text, BelorFont::caption(), parent);
    label->setWordWrap(true);
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::textSubdued().resolved()); });
    return label;
}

} // namespace vimo
