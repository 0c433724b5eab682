#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace vimo {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread (a self-pipe: the handler only writes one
// byte), so a quit from the session, the terminal or `kill` runs the normal quit sequence. One per process.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    bool isInstalled() const { return notifier_ != nullptr; }

signals:
    void quitRequested(int signalNumber);

private:
    void readPending();
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vimo
