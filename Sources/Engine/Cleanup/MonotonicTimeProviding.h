#pragma once

namespace vimo {

// The time source of the regular-expression budget. Must be safe to read from any thread.
class MonotonicTimeProviding {
public:
    virtual ~MonotonicTimeProviding() = default;
    // Seconds on a monotonic clock; only differences are meaningful.
    virtual double now() const = 0;
};

// The system uptime, read from the program's one production clock.
class SystemMonotonicTime final : public MonotonicTimeProviding {
public:
    double now() const override;
};

} // namespace vimo
