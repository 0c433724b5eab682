#pragma once

#include "BelorDesign/Tokens/BelorColor.h"

#include <QList>
#include <QString>

namespace vimo {

enum class BelorStatusTone { success, warning, danger, neutral };
enum class BelorBannerTone { warning, danger, accent };

namespace BelorTone {
QList<BelorStatusTone> allStatusTones();
QList<BelorBannerTone> allBannerTones();
const BelorColor& color(BelorStatusTone tone);
QString defaultSystemImage(BelorStatusTone tone);
// Computed on each read: the accent fill follows the user's accent colour.
QColor background(BelorBannerTone tone);
QString defaultSystemImage(BelorBannerTone tone);
} // namespace BelorTone

} // namespace vimo
