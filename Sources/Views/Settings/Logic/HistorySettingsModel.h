#pragma once

#include "Models/HistoryStats.h"
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Logic/SettingsConfirmation.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <QFutureWatcher>
#include <QLocale>
#include <optional>

namespace vimo {

class HistoryStoring;

// The History pane's model: the limits the history store enforces (only stored here), the usage readout from the
// store's statistics, and Clear History. The statistics are read when the model is made, after every change of
// the history, whenever the pane is shown and after a clear. A clear runs off the GUI thread, since deleting a
// large history takes longer than a frame; a clear that fails is said in the pane. GUI thread only.
class HistorySettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    HistorySettingsModel(SettingsStore& store, HistoryStoring& history, QObject* parent = nullptr);
    ~HistorySettingsModel() override;

    const HistoryStats& stats() const { return stats_; }
    // Reads the statistics again; a read that fails shows zeros.
    void readStats();

    // The stored item limit as the picker shows it, 1 to 10,000.
    qint64 keepUpTo() const;
    static qint64 keepUpTo(qint64 maxItems);
    // The "Keep up to" rows: the fixed counts, and the shown value among them when it is none of them.
    QList<SettingsChoice<qint64>> keepChoices() const { return keepChoices(keepUpTo(), QLocale()); }
    static QList<SettingsChoice<qint64>> keepChoices(qint64 keepUpTo, const QLocale& locale);

    SettingsBinding<qint64> keepBinding() const;
    SettingsBinding<RetentionOption> retentionBinding() const;
    // Whole megabytes are stored: a value from the slider is cut to its integer part.
    SettingsBinding<double> storageLimitBinding() const;

    QString usageTitle() const;
    QString usageSummary() const;
    double usageFraction() const;
    static QString megabytes(qint64 bytes);

    // What the Clear History sheet asks: the clips that are not pinned.
    SettingsConfirmation clearConfirmation() const;
    // Clears every clip that is not pinned, off the GUI thread; clearFinished() follows with the statistics read
    // again. Asked while a clear runs, it does nothing.
    void clearHistory();
    bool isClearing() const { return clearing_; }
    // Why the last clear failed; none after one that worked.
    const std::optional<QString>& clearError() const { return clearError_; }
    static QString clearErrorMessage(const QString& reason);

signals:
    void clearFinished();

private:
    void finishClear();

    HistoryStoring& history_;
    HistoryStats stats_;
    bool clearing_ = false;
    std::optional<QString> clearError_;
    QFutureWatcher<std::optional<QString>> clearWatcher_;
};

} // namespace vimo
