#pragma once

#include "Core/Clock.h"

#include <cstdlib>
#include <functional>

namespace vimo::test {

// Stands in for the shared clock, a static object that exit() destroys. Its destructor ends the process with code
// 3 when `stillRunning` says a thread that uses the clock is still running then.
class ExitWatchClock final : public Clock {
public:
    ~ExitWatchClock() override {
        if (stillRunning && stillRunning())
            std::_Exit(3);
    }
    double now() const override { return 1000.0; }
    TimerHandle schedule(double, QObject*, std::function<void()>) override { return {}; }
    void sleep(double) override {}

    std::function<bool()> stillRunning;
};

} // namespace vimo::test
