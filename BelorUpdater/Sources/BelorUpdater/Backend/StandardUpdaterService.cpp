/*
 * Drives an update framework through a controller and turns its reports into state changes and
 * stream events on one thread. A report passes from the bridge to the courier, which queues it and
 * delivers it on the service's thread, where the state box is moved and then the stream is fed.
 * The courier's mutex guards the queue, the context object and the flag for a posted drain.
 * start() pushes the stored choice and the configuration into the controller before starting it,
 * and the destructor closes the courier before anything else goes.
 */
#include "BelorUpdater/Backend/StandardUpdaterService.h"

#include "BelorUpdater/Backend/UpdaterControllerAdapter.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <mutex>

namespace vimo {

// Hands events reported on any thread to the thread that made it, keeping the order in which they were
// reported. A report on that thread itself is delivered at once, after any still waiting from other threads.
class ServiceThreadCourier final : public std::enable_shared_from_this<ServiceThreadCourier> {
public:
    // Must run on the thread that is to receive the events: the context object belongs to the
    // thread it is made on, and queued calls to it run there.
    explicit ServiceThreadCourier(std::function<void(const UpdaterEvent&)> deliver)
        : thread_(QThread::currentThread()), context_(new QObject), deliver_(std::move(deliver)) {}
    ~ServiceThreadCourier() { delete context_; }

    void send(const UpdaterEvent& event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!context_)
                return;
            pending_.append(event);
            if (QThread::currentThread() != thread_) {
                // One queued drain serves every report that arrives before it runs: three events
                // from a worker make one post and one batch of three. The captured pointer keeps
                // the courier alive until then.
                if (!drainPosted_) {
                    drainPosted_ = true;
                    // Posted while the lock keeps the context alive; a drain still queued when it goes is dropped.
                    QMetaObject::invokeMethod(
                        context_, [self = shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
                }
                return;
            }
        }
        // Called after the lock is released, because drain() takes the same mutex, which is not
        // recursive.
        drain();
    }

    // On the owning thread: delivers what is waiting, then takes nothing more.
    void close() {
        drain();
        std::lock_guard<std::mutex> lock(mutex_);
        delete context_;
        context_ = nullptr;
        pending_.clear();
    }

private:
    void drain() {
        for (;;) {
            QList<UpdaterEvent> batch;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!context_ || pending_.isEmpty())
                    return;
                // The batch is taken under the lock but delivered outside it, so other threads can
                // report meanwhile and a receiver may itself cause a report without deadlock. The
                // loop then picks up what was added.
                batch.swap(pending_);
                drainPosted_ = false;
            }
            for (const UpdaterEvent& event : batch)
                deliver_(event);
        }
    }

    QThread* const thread_;
    std::mutex mutex_;
    QObject* context_;
    QList<UpdaterEvent> pending_;
    bool drainPosted_ = false;
    const std::function<void(const UpdaterEvent&)> deliver_;
};

namespace {

StandardUpdaterService::ControllerFactory adapterFactory(const QUrl& feedURL) {
    return [feedURL](std::shared_ptr<UpdaterDelegateBridge> bridge) {
        return std::make_unique<UpdaterControllerAdapter>(feedURL, std::move(bridge));
    };
}

} // namespace

// The configuration is copied, not moved, into the first argument because the third still reads
// its feed address, and the order in which arguments are evaluated is not fixed.
StandardUpdaterService::StandardUpdaterService(UpdaterConfiguration configuration,
                                               std::shared_ptr<UpdaterDefaults> defaults)
    : StandardUpdaterService(configuration, std::move(defaults), adapterFactory(configuration.appcastURL)) {}

StandardUpdaterService::StandardUpdaterService(UpdaterConfiguration configuration,
                                               std::shared_ptr<UpdaterDefaults> defaults,
                                               const ControllerFactory& controllerFactory, DateSource now)
    : events_(UpdaterEventStream::make()), configuration_(std::move(configuration)), defaults_(std::move(defaults)),
      choice_(defaults_, UpdaterDefaultsKeys::automaticallyChecks()), stateBox_(std::make_shared<StateBox>()),
      now_(now ? std::move(now) : DateSource([] { return QDateTime::currentDateTimeUtc(); })) {
    // The sink holds the state box and the stream, not the service.
    courier_ = std::make_shared<ServiceThreadCourier>([box = stateBox_, stream = events_](const UpdaterEvent& e) {
        // The state moves first, so whoever handles the event already finds the new state() in the
        // service.
        box->apply(e);
        stream->yield(e);
    });
    bridge_ = std::make_shared<UpdaterDelegateBridge>(
        [courier = courier_](const UpdaterEvent& event) { courier->send(event); });
    controller_ = controllerFactory(bridge_);
}

StandardUpdaterService::~StandardUpdaterService() {
    // The order matters: waiting events are still delivered, reports made while the controller
    // shuts down are dropped, and the stream ends last.
    courier_->close();
    controller_.reset();
    events_->finish();
}

void StandardUpdaterService::setAutomaticallyChecks(bool value) {
    if (choice_.write(value))
        controller_->setAutomaticallyChecksForUpdates(value);
}

void StandardUpdaterService::start() {
    controller_->setAutomaticallyChecksForUpdates(choice_.read());
    controller_->setAutomaticallyDownloadsUpdates(configuration_.automaticDownload);
    controller_->setUpdateCheckInterval(configuration_.checkInterval);
    controller_->startUpdater();
}

void StandardUpdaterService::checkForUpdates() {
    // Noted before the call, so a check that fails at once still counts as the last one.
    lastCheckedAt_ = now_();
    controller_->checkForUpdates();
}

void StandardUpdaterService::checkForUpdatesInBackground() {
    lastCheckedAt_ = now_();
    controller_->checkForUpdatesInBackground();
}

} // namespace vimo
