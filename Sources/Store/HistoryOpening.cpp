/*
 * Opens the history through the caller's factory, first on the given folder and, if that throws,
 * on a newly made fallback folder. A result from the fallback carries a text for the user in
 * errorText; when the second attempt throws too, qFatal ends the process.
 */
#include "Store/HistoryOpening.h"

#include "Core/Logging.h"
#include "Store/EngineDirectories.h"

#include <QtGlobal>
#include <stdexcept>
#include <string>

namespace vimo::HistoryOpening {

QString unavailableText() {
    return QStringLiteral("Vimo couldn\u2019t open its history, so clips from this session won\u2019t be kept.");
}

OpenedHistory openHistory(const QString& directory, const StoreFactory& makeStore) {
    std::string firstError;
    try {
        auto [store, recovered] = makeStore(directory);
        return OpenedHistory{std::move(store), recovered, std::nullopt};
    } catch (const std::exception& e) {
        // Copied because the exception is gone once this handler ends, and qFatal below still
        // needs its text.
        firstError = e.what();
        qCCritical(lcApp, "History store failed to open: %s", e.what());
    }
    try {
        const QString fallback = EngineDirectories::newFallbackStoreDirectory();
        if (fallback.isEmpty())
            throw std::runtime_error("no private folder for a temporary history");
        auto [store, recovered] = makeStore(fallback);
        // The flag would speak of the throw-away store, not of the user's history.
        Q_UNUSED(recovered);
        return OpenedHistory{std::move(store), false, unavailableText()};
    } catch (const std::exception& e) {
        // The fallback's error is a consequence; the real history's says what went wrong.
        qCCritical(lcApp, "The temporary history failed to open too: %s", e.what());
        qFatal("Vimo could not create a history store: %s", firstError.c_str());
    }
}

} // namespace vimo::HistoryOpening
