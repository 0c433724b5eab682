#pragma once

#include "Core/Clock.h"
#include "Models/SettingsEnums.h"
#include "Protocols/IdleTimeProviding.h"
#include "Protocols/PasteboardAccessing.h"
#include "Protocols/SettingsReading.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <optional>

namespace vimo {

// The poll interval: fast while the user is active, slower after one and ten idle minutes.
namespace AdaptivePollScheduler {
inline constexpr double kSlowAfterIdleSeconds = 60;
inline constexpr double kSlowestAfterIdleSeconds = 600;
double interval(PollingMode mode, double idleSeconds);
} // namespace AdaptivePollScheduler

// Hands every change of the clipboard, in order, to the handler on the GUI thread: at once when the pasteboard tells
// of it, else when the poll of the change count sees it; the poll rests while the pasteboard tells of every change.
// The handler gets a completion: the next change is handed on (and the next sleep starts) only after the change has
// been handled, so captures never overlap. While paused, new counts are recorded but not handed on.
class PasteboardWatcher final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(qint64 changeCount, std::function<void()> done)>;

    PasteboardWatcher(PasteboardAccessing& pasteboard, Clock& clock, const IdleTimeProviding& idle,
                      const SettingsReading& settings, Handler handler, QObject* parent = nullptr);
    ~PasteboardWatcher() override;

    void start();
    void stop();
    bool isRunning() const { return running_; }

    bool isPaused = false;
    qint64 lastChangeCount = 0;

private:
    void scheduleNext();
    double nextInterval();
    void changeSeen();
    void handOn();

    PasteboardAccessing& pasteboard_;
    Clock& clock_;
    const IdleTimeProviding& idle_;
    const SettingsReading& settings_;
    Handler handler_;
    bool running_ = false;
    bool handling_ = false;
    quint64 generation_ = 0;
    TimerHandle timer_;
    std::atomic<bool> wakePosted_{false};
    // The last idle time read and when: it grows by at most the time since, which bounds it without asking.
    struct IdleReading {
        double seconds;
        double at;
    };
    std::optional<IdleReading> idleReading_;
};

} // namespace vimo
