#pragma once

#include "Models/ClipItem.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <utility>

namespace vimo {

using ItemWithText = std::pair<ClipItem, QString>;

// Several clips as labelled, fenced blocks.
class BundleFormatting {
public:
    virtual ~BundleFormatting() = default;
    virtual QString format(const QList<ItemWithText>& items, bool labelBlocks, const QTimeZone& timeZone) const = 0;
};

} // namespace vimo
