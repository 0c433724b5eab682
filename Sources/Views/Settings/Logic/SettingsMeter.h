#pragma once

#include <QString>
#include <QStringList>

namespace vimo {

// The numbers behind the storage meter and the keycap caption, apart from their widgets.
namespace SettingsMeter {
// The filled part of a track `width` wide: nothing for a fraction below 0 or not a number, all of it from 1 on.
double filledWidth(double width, double fraction);
// What a screen reader says: the fraction in percent rounded to a whole number, halves away from zero.
QString valueText(double fraction);
} // namespace SettingsMeter

// The one text a screen reader reads for a caption with keycaps.
QString settingsKeyNoteLabel(const QString& leading, const QStringList& keys, const QString& trailing);

} // namespace vimo
