#pragma once

#include <QString>
#include <functional>

namespace vimo {

// Device-owner authentication. The completion runs on the caller's thread with yes or no; it never fails otherwise.
class Authenticating {
public:
    virtual ~Authenticating() = default;
    virtual void authenticate(const QString& reason, std::function<void(bool)> completion) = 0;
};

} // namespace vimo
