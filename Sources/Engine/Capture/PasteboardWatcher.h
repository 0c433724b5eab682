#pragma once

#include "Core/Clock.h"
#include "Models/SettingsEnums.h"
#include "Protocols/IdleTimeProviding.h"
#include "Protocols/PasteboardAccessing.h"
#include "Protocols/SettingsReading.h"

#include <QObject>
#include <functional>

namespace vimo {

// The poll interval: fast while the user is active, slower after one and ten idle minutes.
namespace AdaptivePollScheduler {
double interval(PollingMode mode, double idleSeconds);
}

// Polls the clipboard's change count on the GUI thread and hands each new count to the handler. The handler gets a
// completion: the next sleep starts only after the change has been handled, so captures never overlap and changes
// made meanwhile collapse into the next count read.
class PasteboardWatcher final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(qint64 changeCount, std::function<void()> done)>;

    PasteboardWatcher(PasteboardAccessing& pasteboard, Clock& clock, const IdleTimeProviding& idle,
                      const SettingsReading& settings, Handler handler, QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return running_; }

    bool isPaused = false;
    qint64 lastChangeCount = 0;

private:
    void scheduleNext();
    void tick();

    PasteboardAccessing& pasteboard_;
    Clock& clock_;
    const IdleTimeProviding& idle_;
    const SettingsReading& settings_;
    Handler handler_;
    bool running_ = false;
    quint64 generation_ = 0;
    TimerHandle timer_;
};

} // namespace vimo
