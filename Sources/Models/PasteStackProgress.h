#pragma once

#include <QtGlobal>

namespace vimo {

// The progress of an armed paste stack; position counts from 1.
struct PasteStackProgress {
    qint64 position = 1;
    qint64 count = 0;

    friend bool operator==(const PasteStackProgress&, const PasteStackProgress&) = default;
};

} // namespace vimo
