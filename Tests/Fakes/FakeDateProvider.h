#pragma once

#include "Protocols/DateProviding.h"

namespace vimo::test {

// A wall-clock date that stays where the test puts it.
class FakeDateProvider final : public DateProviding {
public:
    explicit FakeDateProvider(Date start = Date{1'750'000'000.0}) : date(start) {}
    Date date;
    Date now() const override { return date; }
};

} // namespace vimo::test
