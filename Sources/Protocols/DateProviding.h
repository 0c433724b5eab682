/*
 * Puts the current date behind an interface, so code that depends on time can take another clock.
 */
#pragma once

#include "Core/Date.h"

namespace vimo {

class DateProviding {
public:
    virtual ~DateProviding() = default;
    virtual Date now() const = 0;
};

// The system's wall-clock date.
class SystemDateProvider final : public DateProviding {
public:
    Date now() const override { return Date::systemNow(); }
};

} // namespace vimo
