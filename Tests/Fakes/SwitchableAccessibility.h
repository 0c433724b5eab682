#pragma once

#include "Protocols/AccessibilityChecking.h"

#include <atomic>
#include <memory>

namespace vimo::test {

// An Accessibility answer the test switches while the code under test holds the checker.
class SwitchableAccessibility final : public AccessibilityChecking {
public:
    explicit SwitchableAccessibility(std::shared_ptr<std::atomic<bool>> trusted) : trusted_(std::move(trusted)) {}
    bool isTrusted() const override { return trusted_->load(); }
    void requestAccess() override {}

private:
    std::shared_ptr<std::atomic<bool>> trusted_;
};

} // namespace vimo::test
