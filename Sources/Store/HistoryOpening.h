#pragma once

#include "Protocols/HistoryStoring.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

// What the composition root gets from opening the history: the store, whether a damaged history was replaced, and
// the text to show the user when only a throw-away store could be had.
struct OpenedHistory {
    std::shared_ptr<HistoryStoring> store;
    bool recoveredFromCorruption = false;
    std::optional<QString> errorText;
};

namespace HistoryOpening {

// Builds the history store on one folder: the store and its recovered-from-corruption flag. Throws on failure.
// The composition root supplies it with the vault and the date provider bound in.
using StoreFactory = std::function<std::pair<std::shared_ptr<HistoryStoring>, bool>(const QString& directory)>;

// The history on the data folder; when that cannot be opened, a fresh store in a new private fallback folder (its
// clips are not kept beyond the session). When even that fails the program stops.
OpenedHistory openHistory(const QString& directory, const StoreFactory& makeStore);

QString unavailableText();

} // namespace HistoryOpening
} // namespace vimo
