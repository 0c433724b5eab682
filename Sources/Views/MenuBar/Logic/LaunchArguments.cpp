/*
 * Looks up flags and the values that follow them on the command line. The overloads without a list
 * pass the process's own arguments to those that take one, and keep the flag answers after the
 * first call.
 */
#include "Views/MenuBar/Logic/LaunchArguments.h"

#include <QCoreApplication>

namespace vimo {

namespace {
const QString kOpenSettings = QStringLiteral("--open-settings");
const QString kOpenPanel = QStringLiteral("--open-panel");
} // namespace

const QStringList& LaunchArguments::all() {
    // Read once and kept, so the first call must come after the QCoreApplication is constructed.
    static const QStringList arguments = QCoreApplication::arguments();
    return arguments;
}

bool LaunchArguments::opensSettings() {
    static const bool value = opensSettings(all());
    return value;
}

bool LaunchArguments::opensPanel() {
    static const bool value = opensPanel(all());
    return value;
}

std::optional<QString> LaunchArguments::value(const QString& after) {
    return value(all(), after);
}

bool LaunchArguments::opensSettings(const QStringList& arguments) {
    return arguments.contains(kOpenSettings, Qt::CaseSensitive);
}

bool LaunchArguments::opensPanel(const QStringList& arguments) {
    return arguments.contains(kOpenPanel, Qt::CaseSensitive);
}

// The first match counts, and a name in last place gives none.
std::optional<QString> LaunchArguments::value(const QStringList& arguments, const QString& after) {
    const qsizetype at = arguments.indexOf(after);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

} // namespace vimo
