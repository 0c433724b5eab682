#pragma once

#include <functional>

namespace vimo {

// A settings field as a view reads and writes it: `get` reads the stored value, `set` writes through the store's
// update path. A view calls `set` only for a change the user made.
template <typename T> struct SettingsBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

} // namespace vimo
