#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace vimo::test {

// Runs the event loop until `done` holds; false when it did not within the safety limit. A wait for a condition,
// not for a time.
inline bool spinUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace vimo::test
