/*
 * Interface for turning clips into what a paste will use: one clip with its representations, or
 * several merged into a single PreparedPaste. The caller loads the representations beforehand and
 * passes them in with the mode and context.
 */
#pragma once

#include "Models/ClipItem.h"
#include "Models/ClipRepresentation.h"
#include "Models/MultiPasteMode.h"
#include "Models/PasteContext.h"
#include "Models/PasteMode.h"
#include "Models/PreparedPaste.h"

#include <QList>
#include <utility>

namespace vimo {

using ItemWithRepresentations = std::pair<ClipItem, QList<ClipRepresentation>>;

class PastePreparing {
public:
    virtual ~PastePreparing() = default;
    virtual PreparedPaste prepare(const ClipItem& item, const QList<ClipRepresentation>& representations,
                                  PasteMode mode, const PasteContext& context) const = 0;
    virtual PreparedPaste prepareMerged(const QList<ItemWithRepresentations>& items, MultiPasteMode mode,
                                        const PasteContext& context) const = 0;
};

} // namespace vimo
