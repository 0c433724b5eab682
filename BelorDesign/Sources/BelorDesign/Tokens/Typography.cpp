/*
 * Registers the display faces with Qt's font database and builds fonts from them, falling back to
 * the system font. A face name leads to a file, the file to a family name kept in the registry,
 * and the family to a QFont. Asking for a font triggers the one default registration pass if it
 * hasn't run yet. The registry is shared by the whole process and guarded by its mutex.
 */
#include "BelorDesign/Tokens/Typography.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <mutex>

namespace vimo {

namespace {

struct Registry {
    std::mutex mutex;
    bool attempted = false;
    QHash<QString, QString> families; // face name -> registered family
};

Registry& registry() {
    static Registry r;
    return r;
}

QFont systemFont(int pixelSize, QFont::Weight weight) {
    // The system font is only asked for when a GUI application exists; otherwise a default QFont
    // carries the size and weight.
    QFont f = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                  ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                  : QFont();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace

void Belor::registerFonts() {
    BelorTypography::registerAll();
}

namespace BelorTypography {

const QList<Face>& faces() {
    static const QList<Face> list{
        {QStringLiteral("Satoshi-Regular"), QStringLiteral("Inter-Regular.otf"), QFont::Normal,
         QStringLiteral("Regular")},
        {QStringLiteral("Satoshi-Medium"), QStringLiteral("Inter-Medium.otf"), QFont::Medium, QStringLiteral("Medium")},
        {QStringLiteral("Satoshi-Bold"), QStringLiteral("Inter-Bold.otf"), QFont::Bold, QStringLiteral("Bold")},
        {QStringLiteral("Satoshi-Black"), QStringLiteral("Inter-Black.otf"), QFont::Black, QStringLiteral("Black")},
    };
    return list;
}

QStringList defaultFontDirectories() {
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList result;
    // Folder order is search priority: with the default value,
    // "/usr/local/share/fonts/opentype/inter" is tried before "/usr/share/fonts/opentype/inter".
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        result.append(QDir(d).filePath(QStringLiteral("fonts/opentype/inter")));
    return result;
}

QStringList registerFaces(const QStringList& directories) {
    QStringList registered;
    // Registration needs the font database of a GUI application; without one nothing can be registered.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return registered;
    for (const Face& face : faces()) {
        QString path;
        for (const QString& dir : directories) {
            const QFileInfo candidate(QDir(dir).filePath(face.fileName));
            if (candidate.isFile()) {
                path = candidate.filePath();
                break;
            }
        }
        if (path.isEmpty())
            continue; // a missing file is skipped; the other faces still register
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue; // refused by the font database: ignored, no retry
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        {
            std::lock_guard guard(registry().mutex);
            // The family name comes from the font file itself, not from the face name. A later
            // pass that registers the same face overwrites the entry.
            registry().families.insert(face.name, families.first());
        }
        registered.append(face.name);
    }
    return registered;
}

void registerAll() {
    {
        std::lock_guard guard(registry().mutex);
        if (registry().attempted)
            return;
        // The lock ends with this block because registerFaces() takes the same non-recursive mutex
        // and would deadlock. The flag is set even if no GUI application exists yet, so the first
        // call belongs after its creation.
        registry().attempted = true;
    }
    registerFaces(defaultFontDirectories());
}

bool hasAttemptedRegistration() {
    std::lock_guard guard(registry().mutex);
    return registry().attempted;
}

bool isFaceAvailable(const QString& faceName) {
    std::lock_guard guard(registry().mutex);
    return registry().families.contains(faceName);
}

QFont font(const QString& faceName, int pixelSize, QFont::Weight fallbackWeight) {
    registerAll();
    QString family;
    {
        std::lock_guard guard(registry().mutex);
        // An unregistered face yields an empty family, which selects the fallback below.
        family = registry().families.value(faceName);
    }
    const auto it = std::find_if(faces().begin(), faces().end(), [&](const Face& f) { return f.name == faceName; });
    if (family.isEmpty() || it == faces().end())
        return systemFont(pixelSize, fallbackWeight);
    QFont f(family);
    // The style name picks the exact cut within the family, since several faces may share one
    // family name; `fallbackWeight` plays no part here.
    f.setStyleName(it->styleName);
    f.setWeight(it->weight);
    f.setPixelSize(pixelSize);
    return f;
}

QFont displayLarge() {
    return font(QStringLiteral("Satoshi-Black"), 28, QFont::Black);
}
QFont display() {
    return font(QStringLiteral("Satoshi-Bold"), 22, QFont::Bold);
}
QFont title() {
    return font(QStringLiteral("Satoshi-Bold"), 18, QFont::Bold);
}
QFont subtitle() {
    return font(QStringLiteral("Satoshi-Medium"), 15, QFont::Medium);
}

} // namespace BelorTypography
} // namespace vimo
