#include "Views/Panel/Logic/PanelSectionBuilder.h"

#include "Engine/Search/FuzzyScorer.h"
#include "Views/Panel/Logic/CharacterOffsets.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Logic/PanelRowStyle.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

namespace vimo::PanelSectionBuilder {

namespace {

constexpr int kShortcutRows = 9;
constexpr qsizetype kChunkRows = 25;

PanelRowIcon icon(const ClipItem& item) {
    if (item.isSensitive)
        return PanelRowIcon::symbol(QStringLiteral("lock"));
    switch (item.kind) {
    case ClipKind::image:
        return PanelRowIcon::thumbnail(item.id);
    case ClipKind::file:
        return PanelRowIcon::symbol(QStringLiteral("doc"));
    case ClipKind::link:
        return PanelRowIcon::symbol(QStringLiteral("link"));
    case ClipKind::color:
        if (const std::optional<QString> hex = ColorText::hex(item.title))
            return PanelRowIcon::swatch(*hex);
        return PanelRowIcon::symbol(QStringLiteral("paintpalette"));
    case ClipKind::text:
    case ClipKind::rich:
        break;
    }
    return PanelRowIcon::symbol(item.fromRemoteDevice ? QStringLiteral("laptopcomputer.and.iphone")
                                                      : QStringLiteral("text.alignleft"));
}

// The threads the rows of a search are made on: a pool of their own, so that a part never queues behind the
// program's other background work on the shared pool, nor holds that work up.
QThreadPool& rowPool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 4));
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace

QList<PanelSection> build(const QList<ClipItem>& items, const SearchQuery& query) {
    if (items.isEmpty())
        return {};
    if (!query.text.isEmpty() || query.app || query.kind) {
        const QString title =
            items.size() == 1 ? QStringLiteral("1 result") : QString::number(items.size()) + QStringLiteral(" results");
        return {section(PanelSectionKind::results, title, items, 0, query.text)};
    }
    QList<ClipItem> pinned;
    QList<ClipItem> recent;
    for (const ClipItem& item : items)
        (item.isPinned ? pinned : recent).append(item);
    QList<PanelSection> sections;
    if (!pinned.isEmpty())
        sections.append(section(PanelSectionKind::pinned, QStringLiteral("Pinned"), pinned, 0, {}));
    if (!recent.isEmpty())
        sections.append(section(PanelSectionKind::recent, QStringLiteral("Recent"), recent, int(pinned.size()), {}));
    return sections;
}

PanelSection section(PanelSectionKind kind, const QString& title, const QList<ClipItem>& items, int offset,
                     const QString& highlight) {
    PanelSection result{kind, title, {}};
    result.rows.resize(items.size());
    PanelRow* rows = result.rows.data(); // taken once: the chunks write their own rows through it
    const auto make = [&](qsizetype p) {
        const ClipItem& item = items[p];
        PanelRow& row = rows[p];
        row.item = item;
        row.index = offset + int(p);
        row.title = PanelRowStyle::title(item);
        row.detail = PanelRowStyle::detail(item);
        row.isMonospaced = PanelRowStyle::isMonospaced(item);
        if (!highlight.isEmpty())
            if (const auto match = FuzzyScorer::score(highlight, row.title))
                row.highlights = CharacterOffsets(row.title).characters(match->ranges);
        if (row.index < kShortcutRows)
            row.shortcutNumber = row.index + 1;
        row.icon = icon(item);
    };
    // Matching every title of a search is most of the work: long lists share it out in chunks over a few
    // threads (the calling thread takes part, so this also finishes when they are busy). Each row is its own.
    if (highlight.isEmpty() || items.size() < 2 * kChunkRows) {
        for (qsizetype p = 0; p < items.size(); ++p)
            make(p);
        return result;
    }
    QList<qsizetype> chunks;
    for (qsizetype first = 0; first < items.size(); first += kChunkRows)
        chunks.append(first);
    QtConcurrent::blockingMap(&rowPool(), chunks, [&](qsizetype first) {
        for (qsizetype p = first; p < std::min(first + kChunkRows, items.size()); ++p)
            make(p);
    });
    return result;
}

} // namespace vimo::PanelSectionBuilder
