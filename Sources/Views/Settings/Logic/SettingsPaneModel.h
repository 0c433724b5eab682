#pragma once

#include "Models/VimoSettings.h"
#include "Store/SettingsStore.h"
#include "Views/Settings/Logic/SettingsBinding.h"

#include <QObject>

namespace vimo {

// The base of the pane models that edit the settings record. A pane reads one field through binding() and writes
// it through set(), which goes through the store's update path: the store persists and publishes only a record
// that really changed. changed() tells the pane to read its bindings again; it follows the store's own changed(),
// sent once the new record is in place, so a pane reading then sees the new value (the store's willChange() comes
// while the old one is still stored). GUI thread only.
class SettingsPaneModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsPaneModel(SettingsStore& store, QObject* parent = nullptr);

    SettingsStore& store() const { return store_; }

    // Reads the field from a snapshot taken under the store's lock; writes through set().
    template <typename T> SettingsBinding<T> binding(T VimoSettings::*field) const {
        SettingsStore* store = &store_;
        return {[store, field] { return store->snapshot().*field; },
                [store, field](const T& value) { write(*store, field, value); }};
    }

    // Writes one field through the store's update path; a value equal to the stored one writes nothing.
    template <typename T> void set(T VimoSettings::*field, const T& value) { write(store_, field, value); }

signals:
    // Something the pane shows changed: the settings record (whoever changed it) or the model's own values.
    void changed();

private:
    template <typename T> static void write(SettingsStore& store, T VimoSettings::*field, const T& value) {
        store.update([field, &value](VimoSettings& settings) { settings.*field = value; });
    }

    SettingsStore& store_;
};

} // namespace vimo
