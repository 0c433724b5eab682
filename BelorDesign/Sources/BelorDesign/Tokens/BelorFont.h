#pragma once

#include <QFont>

namespace vimo {

// Font tokens in logical pixels. Stand-in until the typeface registration lands: the display faces use the system
// font at their sizes with a matching weight; replace the bodies of the four display functions then.
namespace BelorFont {
QFont displayLarge(); // 28, black
QFont display();      // 22, bold
QFont title();        // 18, bold
QFont subtitle();     // 15, medium
QFont headline();     // 15, semibold
QFont body();         // 13
QFont callout();      // 12, medium
QFont caption();      // 11
QFont tag();          // 10, medium
QFont mono();         // 12, medium, monospaced
QFont monoLarge();    // 22, light, monospaced

// The system font at a size and weight, for the texts the components size themselves.
QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont systemMono(int pixelSize, QFont::Weight weight = QFont::Normal);
} // namespace BelorFont

} // namespace vimo
