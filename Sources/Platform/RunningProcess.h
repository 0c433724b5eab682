#pragma once

#include <QString>
#include <optional>

namespace vimo {

// One process of the system: its application's identifier when known, and its name.
struct RunningProcess {
    std::optional<QString> bundleID;
    std::optional<QString> name;

    friend bool operator==(const RunningProcess&, const RunningProcess&) = default;
};

} // namespace vimo
