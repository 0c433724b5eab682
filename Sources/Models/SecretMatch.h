#pragma once

#include "Core/Unicode.h"

#include <QString>

namespace vimo {

// One detected secret: the rule that found it and its range in UTF-16 code units of the scanned text.
struct SecretMatch {
    QString kind;
    TextRange range;

    friend bool operator==(const SecretMatch&, const SecretMatch&) = default;
};

} // namespace vimo
