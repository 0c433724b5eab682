#pragma once

#include "Models/VimoSettings.h"

namespace vimo {

// Read-only access to the settings record: every reader takes one snapshot per operation.
class SettingsReading {
public:
    virtual ~SettingsReading() = default;
    virtual VimoSettings snapshot() const = 0;
};

} // namespace vimo
