#pragma once

#include "Models/AppRef.h"

#include <QList>
#include <optional>

namespace vimo {

// The most recently activated application other than the program, and those frontmost within a window.
class FrontmostAppProviding {
public:
    virtual ~FrontmostAppProviding() = default;
    virtual std::optional<AppRef> frontmostApp() const = 0;
    // Newest first, each once.
    virtual QList<AppRef> recentlyFrontmost(double withinSeconds) const = 0;
};

} // namespace vimo
