#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace vimo {

// The library's namespace for start-up work.
namespace Belor {
// Registers the display faces for this process, once; the shell calls it first at launch.
void registerFonts();
} // namespace Belor

// The four display faces. The typeface the design names is not available here; Inter (Debian's fonts-inter)
// stands in, one file per face, registered for this process only. A face whose file is missing is simply not
// registered, and its fonts fall back to the system font.
namespace BelorTypography {

struct Face {
    QString name;         // the design's face name, e.g. "Satoshi-Bold"
    QString fileName;     // the stand-in file, e.g. "Inter-Bold.otf"
    QFont::Weight weight; // the face's own weight
    QString styleName;    // the stand-in's style, e.g. "Bold"
};

// Regular, Medium, Bold, Black: the registration order.
const QList<Face>& faces();

// Where the stand-in files are looked for: "fonts/opentype/inter" below each $XDG_DATA_DIRS folder.
QStringList defaultFontDirectories();

// The one process-wide registration over the default folders. Attempted at most once, whatever the outcome: the
// flag is set before the first file is tried.
void registerAll();
bool hasAttemptedRegistration();

// One registration pass over `directories` (the first folder holding a face's file wins). Used by registerAll()
// and by tests; returns the names of the faces that registered.
QStringList registerFaces(const QStringList& directories);

// Whether a face has been registered in this process.
bool isFaceAvailable(const QString& faceName);

// The face at `pixelSize`, or the system font at that size with `fallbackWeight` when the face is not available.
// Runs the registration first.
QFont font(const QString& faceName, int pixelSize, QFont::Weight fallbackWeight);

QFont displayLarge(); // "Satoshi-Black" 28, else system black 28
QFont display();      // "Satoshi-Bold" 22, else bold system 22
QFont title();        // "Satoshi-Bold" 18, else bold system 18
QFont subtitle();     // "Satoshi-Medium" 15, else system medium 15

} // namespace BelorTypography
} // namespace vimo
