#pragma once

#include "Core/Clock.h"
#include "Protocols/DateProviding.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/SettingsReading.h"

#include <functional>
#include <memory>

namespace vimo {

// Keeps the history within the user's limits in the background: forgets expired secrets and trims the oldest
// unpinned items beyond the item cap, the age limit and the storage limit. It decides when to run; the history
// store does the deleting.
class RetentionManager final {
public:
    using Executor = std::function<void(std::function<void()>)>;

    // `executor` runs a pass off the GUI thread (the global thread pool when absent).
    RetentionManager(HistoryStoring& store, const SettingsReading& settings, const DateProviding& dates, Clock& clock,
                     double debounceSeconds = 5.0, Executor executor = {});
    ~RetentionManager();
    RetentionManager(const RetentionManager&) = delete;
    RetentionManager& operator=(const RetentionManager&) = delete;

    // Subscribes to history changes and schedules the first pass. Call once.
    void start();
    // One synchronous pass; throws HistoryError.
    int runNow();

    // The limits a settings record gives, as the pass uses them.
    struct Limits {
        qint64 maxItems;
        std::optional<double> maxAgeSeconds;
        qint64 maxBytes;
    };
    static Limits limits(const VimoSettings& settings);

private:
    class Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace vimo
