/*
 * Builds the title and drop-down row and separates the user's picks from changes made in code. A
 * pick goes to the subclass through userPicked(), while the two show functions move the index with
 * the combo box's signals blocked.
 */
#include "Views/Settings/Widgets/ChoicePicker.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace vimo {

ChoicePickerBase::ChoicePickerBase(const QString& title, QWidget* parent)
    : QWidget(parent), label_(belorPlainLabel(title, BelorFont::body(), this)), combo_(new QComboBox(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(combo_, 0, Qt::AlignVCenter);
    label_->setBuddy(combo_);
    combo_->setAccessibleName(title);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setAccessibleName(title);
    belorFollowAppearance(this, [label = label_] { belorSetTextColor(label, BelorColors::text().resolved()); });
    connect(combo_, &QComboBox::activated, this, [this](int row) { userPicked(row); });
}

void ChoicePickerBase::showRows(const QStringList& titles, qsizetype selected) {
    // Adding rows to an empty combo box selects row 0, so the wanted index is set last. With three
    // titles and -1, the index goes from 0 back to none, unannounced.
    const QSignalBlocker blocker(combo_);
    combo_->clear();
    combo_->addItems(titles);
    combo_->setCurrentIndex(int(selected));
}

void ChoicePickerBase::showSelected(qsizetype selected) {
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(int(selected));
}

} // namespace vimo
