#pragma once

#include "Core/Clock.h"
#include "Engine/Storage/HistoryStore.h"
#include "Protocols/IdleTimeProviding.h"

#include <QObject>
#include <functional>
#include <optional>

namespace vimo {

struct TextPurgeOptions {
    double checkInterval = 30; // seconds between looks while nothing or no idle time is there
    double idleThreshold = 60; // seconds without input before purging starts
    double maxDelay = 900;     // purge even without idle time once text has waited this long
    double stepBudget = 0.02;  // writer time per slice (one merge step at least)
    double pause = 0.2;        // between slices
};

// Drives HistoryStore::purgeDeletedText() in the background: once text has been removed, it waits for the user to be
// idle (or for the longest allowed delay), then runs short merge steps with pauses between them, so that the writer
// is never held for more than one step and captures go on in between.
class DeletedTextPurger final : public QObject {
    Q_OBJECT
public:
    using Options = TextPurgeOptions;
    using Executor = std::function<void(std::function<void()>)>;

    // `executor` runs a slice off the GUI thread (the global thread pool when absent).
    DeletedTextPurger(HistoryStore& store, Clock& clock, const IdleTimeProviding& idle, Options options = {},
                      Executor executor = {}, QObject* parent = nullptr);
    ~DeletedTextPurger() override;

    void start();
    void stop();
    // One look: purges a slice when due, then schedules the next look. Public for the coordinator and tests.
    void tick();

private:
    void scheduleNext(double delay);

    HistoryStore& store_;
    Clock& clock_;
    const IdleTimeProviding& idle_;
    Options options_;
    Executor executor_;
    TimerHandle timer_;
    std::optional<double> pendingSince_;
    bool running_ = false;
    bool sliceInFlight_ = false;
};

} // namespace vimo
