#pragma once

#include "Protocols/HistoryStoring.h"
#include "Protocols/SettingsReading.h"

namespace vimo::test {

// A history store that holds nothing and does nothing: tests derive from it and override what they observe.
class NullHistoryStore : public HistoryStoring {
public:
    UpsertOutcome upsert(const NewClip&, Date, double) override { return {}; }
    QList<ClipItem> items(const SearchQuery&, int) override { return {}; }
    QList<ClipRepresentation> representations(qint64) override { return {}; }
    void setPinned(bool, qint64) override {}
    void deleteItems(const QList<qint64>&) override {}
    int clearUnpinned() override { return 0; }
    void markSensitive(qint64, const QList<QString>&, std::optional<Date>) override {}
    void markNotSecret(qint64) override {}
    bool isAllowlisted(const QString&) override { return false; }
    int allowlistCount() override { return 0; }
    int resetAllowlist() override { return 0; }
    int purgeExpired(Date) override { return 0; }
    std::optional<Date> nextExpiry() override { return std::nullopt; }
    int enforceRetention(qint64, std::optional<double>, qint64, Date) override { return 0; }
    HistoryStats stats() override { return {}; }
    QList<ClipItem> imagesNeedingOCR(int) override { return {}; }
    void setOCRText(const QString&, qint64) override {}
};

// A settings reader over a value the test sets.
class StaticSettings final : public SettingsReading {
public:
    VimoSettings value;
    VimoSettings snapshot() const override { return value; }
};

} // namespace vimo::test
