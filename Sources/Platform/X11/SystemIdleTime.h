#pragma once

#include "Protocols/IdleTimeProviding.h"

#include <memory>

namespace vimo {

// Seconds since the user last touched any input device, from the X screensaver extension; read afresh each time.
// Without a reachable display it answers 0 (as if the user were active), which only delays idle-time work.
class SystemIdleTime final : public IdleTimeProviding {
public:
    SystemIdleTime();
    ~SystemIdleTime() override;
    double secondsSinceLastInput() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
