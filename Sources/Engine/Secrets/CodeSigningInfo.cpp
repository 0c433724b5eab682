/*
 * Builds the shared record once, on the first call, with its field defaulted.
 */
#include "Engine/Secrets/CodeSigningInfo.h"

namespace vimo {

const CodeSigningInfo& CodeSigningInfo::current() {
    static const CodeSigningInfo info{};
    return info;
}

} // namespace vimo
