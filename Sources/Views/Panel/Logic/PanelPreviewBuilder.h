#pragma once

#include "Models/CleanupResult.h"
#include "Models/ClipItem.h"
#include "Models/MultiPasteMode.h"
#include "Models/PasteStackProgress.h"
#include "Views/Panel/Logic/PanelPreview.h"
#include "Views/Panel/Logic/PanelTray.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace vimo {

class DateProviding;
class FrontmostAppProviding;
class HistoryStoring;
class PastePreparing;
class SettingsReading;
class TextCleaning;

// Builds the preview of the item under the cursor and the tray of a multi-selection. Nothing here fails: a store
// read that throws, a missing flavour or bytes that are not UTF-8 fall back to what the item itself holds.
// The services must outlive the builder.
class PanelPreviewBuilder {
public:
    PanelPreviewBuilder(HistoryStoring& store, const SettingsReading& settings, const TextCleaning& cleaner,
                        const PastePreparing& preparer, const FrontmostAppProviding& frontmost,
                        const DateProviding& dates, QTimeZone calendar);

    PanelPreview single(const ClipItem& item, bool revealed, const std::optional<PasteStackProgress>& stack) const;
    // The items in list order; the mode does not change the tray.
    PanelTray tray(const QList<ClipItem>& items, MultiPasteMode mode) const;
    QString sourceLine(const ClipItem& item) const;

    static QString cleanedCaption(const CleanupResult& result);
    static PanelTray::Entry::Content trayContent(const ClipItem& item);
    static QString trayLabel(const ClipItem& item);

private:
    PanelPreview base(const ClipItem& item, bool revealed) const;
    PanelPreview secret(const ClipItem& item, bool revealed, const QString& source) const;
    PanelPreview textPreview(const ClipItem& item, const QString& source) const;
    std::optional<QString> plainText(const ClipItem& item) const;
    QString filePath(const ClipItem& item) const;

    HistoryStoring* store_;
    const SettingsReading* settings_;
    const TextCleaning* cleaner_;
    const PastePreparing* preparer_; // held for the paste flow; no preview needs it
    const FrontmostAppProviding* frontmost_;
    const DateProviding* dates_;
    QTimeZone calendar_;
};

} // namespace vimo
