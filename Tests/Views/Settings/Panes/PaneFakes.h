#pragma once

#include "Fakes/NullHistoryStore.h"

#include <stdexcept>

namespace vimo::test {

// An allowlist of `count` entries whose read or reset can fail.
class AllowlistHistory final : public NullHistoryStore {
public:
    int count = 0;
    bool failRead = false;
    bool failReset = false;
    int resets = 0;

    int allowlistCount() override {
        if (failRead)
            throw std::runtime_error("database is locked");
        return count;
    }
    int resetAllowlist() override {
        ++resets;
        if (failReset)
            throw std::runtime_error("database is locked");
        return std::exchange(count, 0);
    }
};

} // namespace vimo::test
