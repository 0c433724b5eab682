#include "Views/Settings/Logic/SettingsPaneModel.h"

namespace vimo {

SettingsPaneModel::SettingsPaneModel(SettingsStore& store, QObject* parent) : QObject(parent), store_(store) {
    // Queued only when the record changes on another thread: the pane is read on this one.
    connect(&store_, &SettingsStore::changed, this, [this] { emit changed(); });
}

} // namespace vimo
