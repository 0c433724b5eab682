#pragma once

#include "BelorDesign/Components/BelorSettingsSection.h"

#include <QList>

namespace vimo {

namespace BelorSettingsSectionFilter {
// The sections whose title or one of whose keywords contains the query, trimmed and lowercased; all of them for a
// blank query. Works for any section type with `title` and `searchKeywords` members.
template <typename Section> QList<Section> filter(const QList<Section>& sections, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return sections;
    QList<Section> out;
    for (const Section& s : sections) {
        bool hit = s.title.toLower().contains(q);
        for (qsizetype i = 0; !hit && i < s.searchKeywords.size(); ++i)
            hit = s.searchKeywords.at(i).toLower().contains(q);
        if (hit)
            out.append(s);
    }
    return out;
}
} // namespace BelorSettingsSectionFilter

} // namespace vimo
