#pragma once

#include "Core/Date.h"
#include "Models/ClipItem.h"
#include "Models/ClipRepresentation.h"
#include "Models/HistoryStats.h"
#include "Models/NewClip.h"
#include "Models/SearchQuery.h"
#include "Models/UpsertOutcome.h"

#include <QList>
#include <QObject>
#include <optional>
#include <stdexcept>

namespace vimo {

// The base of every error the history store throws.
class HistoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The history store, shared by capture, OCR, retention, paste, the panel and the settings panes. Each operation is
// one transaction; every operation may throw HistoryError.
class HistoryStoring : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HistoryStoring() override = default;

    virtual UpsertOutcome upsert(const NewClip& clip, Date now, double echoWindowSeconds) = 0;
    virtual QList<ClipItem> items(const SearchQuery& query, int limit) = 0;
    virtual QList<ClipRepresentation> representations(qint64 itemID) = 0; // priority order, decrypted
    virtual void setPinned(bool pinned, qint64 itemID) = 0;
    virtual void deleteItems(const QList<qint64>& ids) = 0;
    virtual int clearUnpinned() = 0;
    virtual void markSensitive(qint64 itemID, const QList<QString>& kinds, std::optional<Date> expiresAt) = 0;
    virtual void markNotSecret(qint64 itemID) = 0;
    virtual bool isAllowlisted(const QString& contentHash) = 0;
    virtual int allowlistCount() = 0;
    virtual int resetAllowlist() = 0;
    virtual int purgeExpired(Date now) = 0;
    virtual std::optional<Date> nextExpiry() = 0;
    // maxAgeSeconds absent: no age limit. Publishes a change when it deleted anything.
    virtual int enforceRetention(qint64 maxItems, std::optional<double> maxAgeSeconds, qint64 maxBytes,
                                 Date now) = 0;
    virtual HistoryStats stats() = 0;
    virtual QList<ClipItem> imagesNeedingOCR(int limit) = 0;
    virtual void setOCRText(const QString& text, qint64 itemID) = 0;

signals:
    // After every committed visible change; not after an echo and never after resetAllowlist().
    void didChange();
};

} // namespace vimo
