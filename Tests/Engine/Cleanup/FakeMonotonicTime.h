#pragma once

#include "Engine/Cleanup/MonotonicTimeProviding.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace vimo::test {

// A monotonic time that moves by a fixed step each time it is read, so a budget runs out after a known number of
// reads without any test waiting. A step of 0 keeps time still.
class FakeMonotonicTime final : public MonotonicTimeProviding {
public:
    // Time stands still for the first `stillReads` reads, then moves by `step` per read.
    explicit FakeMonotonicTime(double step = 0, double start = 500, int stillReads = 0)
        : step_(step), stillReads_(stillReads), now_(start) {}

    double now() const override {
        std::lock_guard guard(lock_);
        ++reads_;
        const double t = now_;
        if (reads_ >= stillReads_)
            now_ += step_;
        return t;
    }
    int reads() const {
        std::lock_guard guard(lock_);
        return reads_;
    }

    static std::shared_ptr<FakeMonotonicTime> still() { return std::make_shared<FakeMonotonicTime>(0); }
    static std::shared_ptr<FakeMonotonicTime> jumping(double step) { return std::make_shared<FakeMonotonicTime>(step); }
    static std::shared_ptr<FakeMonotonicTime> jumpingAfter(int stillReads, double step) {
        return std::make_shared<FakeMonotonicTime>(step, 500, stillReads);
    }

private:
    mutable std::mutex lock_;
    double step_;
    int stillReads_;
    mutable double now_;
    mutable int reads_ = 0;
};

} // namespace vimo::test
