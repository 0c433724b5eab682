#pragma once

#include <QString>
#include <stdexcept>

namespace vimo {

// Registering or unregistering the login item failed; the message says why (shown to the user as it is).
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the program starts when the user logs in.
class LoginItemManaging {
public:
    virtual ~LoginItemManaging() = default;
    virtual bool isEnabled() const = 0;
    // Throws LoginItemError when the change cannot be made.
    virtual void setEnabled(bool enabled) = 0;
};

} // namespace vimo
