/*
 * Groups four history totals that start at zero and compare field by field.
 */
#pragma once

#include <QtGlobal>

namespace vimo {

struct HistoryStats {
    qint64 itemCount = 0;
    qint64 imageCount = 0;
    qint64 pinnedCount = 0;
    qint64 totalBytes = 0;

    friend bool operator==(const HistoryStats&, const HistoryStats&) = default;
};

} // namespace vimo
