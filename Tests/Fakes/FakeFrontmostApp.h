#pragma once

#include "Protocols/FrontmostAppProviding.h"

#include <atomic>

namespace vimo::test {

// A frontmost-application history the test sets directly.
class FakeFrontmostApp final : public FrontmostAppProviding {
public:
    std::optional<AppRef> front;
    QList<AppRef> recent; // newest first, as the tracker reports them
    mutable QList<double> askedWindows;

    std::optional<AppRef> frontmostApp() const override { return front; }
    QList<AppRef> recentlyFrontmost(double withinSeconds) const override {
        askedWindows.append(withinSeconds);
        return recent;
    }
};

} // namespace vimo::test
