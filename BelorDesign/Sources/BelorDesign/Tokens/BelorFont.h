#pragma once

#include <QFont>

namespace vimo {

// Font tokens in logical pixels. The four display tokens are the registered display faces (BelorTypography), each
// read running the registration; a face that is not available gives the regular system font at the same size.
namespace BelorFont {
QFont displayLarge(); // "Satoshi-Black" 28, else regular system 28
QFont display();      // "Satoshi-Bold" 22, else regular system 22
QFont title();        // "Satoshi-Bold" 18, else regular system 18
QFont subtitle();     // "Satoshi-Medium" 15, else regular system 15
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
