#include "Store/UserDefaults.h"

namespace vimo {

bool UserDefaults::isValidKey(const QString& key) {
    if (key.isEmpty() || key.startsWith(QLatin1Char('.')))
        return false;
    if (key.contains(QLatin1Char('/')) || key.contains(QChar(0)))
        return false;
    // Lone surrogates would not survive the trip to a file name and back.
    const QByteArray utf8 = key.toUtf8();
    return utf8.size() <= 200 && QString::fromUtf8(utf8) == key;
}

} // namespace vimo
