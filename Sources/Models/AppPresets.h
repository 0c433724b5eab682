#pragma once

#include "Models/AppRef.h"

#include <QList>

namespace vimo {

// A built-in suggestion for one of the three application lists, with the preset version that introduced it.
struct AppPreset {
    AppRef app;
    qint64 since = 1;

    friend bool operator==(const AppPreset&, const AppPreset&) = default;
};

namespace AppPresets {

inline constexpr qint64 currentVersion = 2;

const QList<AppPreset>& protectedApps(); // the "protected" table
const QList<AppPreset>& ignored();
const QList<AppPreset>& ai();

// Every preset with since <= version, in table order.
QList<AppRef> apps(const QList<AppPreset>& presets, qint64 upTo);
// Every preset with version < since <= currentVersion, in table order.
QList<AppRef> added(const QList<AppPreset>& presets, qint64 after);

} // namespace AppPresets

namespace AppRefDefaults {
const QList<AppRef>& defaultProtected();
const QList<AppRef>& defaultIgnored();
const QList<AppRef>& defaultAI();
} // namespace AppRefDefaults

} // namespace vimo
