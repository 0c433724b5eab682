/*
 * Builds a caption in which words and keycaps share one row, and gives assistive technology a
 * single text for the whole row instead of its pieces.
 */
#include "Views/Settings/Widgets/SettingsKeyNote.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Logic/SettingsMeter.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vimo {

SettingsKeyNote::SettingsKeyNote(const QString& leading, const QStringList& keys, const QString& trailing,
                                 QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QList<QLabel*> texts;
    // Adds a label and remembers it for colouring. An empty text adds nothing, so it leaves no
    // stray 4-wide gap before or after the keycaps.
    auto addText = [&](const QString& text) {
        if (text.isEmpty())
            return;
        QLabel* label = belorPlainLabel(text, BelorFont::caption(), this);
        label->setWordWrap(true);
        row->addWidget(label, 0, Qt::AlignVCenter);
        texts.append(label);
    };
    addText(leading);
    for (const QString& key : keys)
        row->addWidget(new BelorKeycap(key, this), 0, Qt::AlignVCenter);
    addText(trailing);
    row->addStretch(1);
    belorSetAccessibleRole(this, QAccessible::StaticText);
    // The name is made from the same three inputs as the row, so what is read out covers the keys
    // too.
    setAccessibleName(settingsKeyNoteLabel(leading, keys, trailing));
    // The list is captured by value because the callback outlives this constructor. The labels are
    // children of this widget; keycaps are not in the list and get no colour here.
    belorFollowAppearance(this, [texts] {
        for (QLabel* label : texts)
            belorSetTextColor(label, BelorColors::textSubdued().resolved());
    });
}

} // namespace vimo
