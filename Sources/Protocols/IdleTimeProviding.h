/*
 * Interface for asking how many seconds have passed since the last input.
 */
#pragma once

namespace vimo {

class IdleTimeProviding {
public:
    virtual ~IdleTimeProviding() = default;
    virtual double secondsSinceLastInput() const = 0;
};

} // namespace vimo
