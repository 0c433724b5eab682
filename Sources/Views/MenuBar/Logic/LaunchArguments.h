#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vimo {

// The command-line switches the program honours at start. Arguments compare whole and exactly: "--open-panel=1"
// or "--Open-Panel" match nothing. The process's values are read once, on first use after the application object
// exists.
class LaunchArguments final {
public:
    LaunchArguments() = delete;

    // The process's arguments in order, the program's path first.
    static const QStringList& all();
    static bool opensSettings();
    static bool opensPanel();
    // The argument that follows the first one equal to `after`; none when no argument equals it or it is the last.
    static std::optional<QString> value(const QString& after);

    // The same over a given list of arguments.
    static bool opensSettings(const QStringList& arguments);
    static bool opensPanel(const QStringList& arguments);
    static std::optional<QString> value(const QStringList& arguments, const QString& after);
};

} // namespace vimo
