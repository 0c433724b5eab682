/*
 * Interface for asking whether secure input is on at the moment.
 */
#pragma once

namespace vimo {

class SecureInputChecking {
public:
    virtual ~SecureInputChecking() = default;
    virtual bool isSecureInputEnabled() const = 0;
};

} // namespace vimo
