#pragma once

#include "Models/ClipItem.h"
#include "Models/SearchQuery.h"
#include "Views/Panel/Logic/PanelSection.h"

#include <QList>

namespace vimo {

// Groups fetched items into the list's sections and makes their rows: "Pinned" and "Recent" without a search,
// one "N results" section with one. The fetched order is kept; the fuzzy match only highlights. Pure; safe on any
// thread.
namespace PanelSectionBuilder {

QList<PanelSection> build(const QList<ClipItem>& items, const SearchQuery& query);
// One section of rows numbered from `offset`; `highlight` is the text whose matches in each title are marked. The
// view model makes the paste stack's section with it.
PanelSection section(PanelSectionKind kind, const QString& title, const QList<ClipItem>& items, int offset,
                     const QString& highlight);

} // namespace PanelSectionBuilder
} // namespace vimo
