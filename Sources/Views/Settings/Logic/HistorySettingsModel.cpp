/*
 * Presents the history's statistics and limits as texts, choices and bindings, and clears the
 * unpinned clips. The statistics are a cached copy, read again when the store reports a change and
 * when a clear ends. A clear runs on a pool thread; the watcher brings its outcome back to
 * finishClear(), and the clearing flag covers the time between.
 */
#include "Views/Settings/Logic/HistorySettingsModel.h"

#include "Core/Logging.h"
#include "Protocols/HistoryStoring.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace vimo {

namespace {

constexpr qint64 kMaxKeep = 10'000;
constexpr double kBytesPerMB = 1'048'576.0;

} // namespace

HistorySettingsModel::HistorySettingsModel(SettingsStore& store, HistoryStoring& history, QObject* parent)
    : SettingsPaneModel(store, parent), history_(history) {
    // Changes come from capture and retention on other threads as well: the statistics are read on this one.
    connect(&history_, &HistoryStoring::didChange, this, &HistorySettingsModel::readStats);
    // Connected before a future is set, so that the end of a quick clear is not missed.
    connect(&clearWatcher_, &QFutureWatcherBase::finished, this, &HistorySettingsModel::finishClear);
    readStats();
}

HistorySettingsModel::~HistorySettingsModel() {
    // The clear holds the history store, which the program may take down right after the window.
    clearWatcher_.waitForFinished();
}

void HistorySettingsModel::readStats() {
    try {
        stats_ = history_.stats();
    } catch (const std::exception& e) {
        qCWarning(lcStorage, "Could not read the history's statistics: %s", e.what());
        // A failed read drops the previous figures, so that outdated ones are not shown as
        // current.
        stats_ = HistoryStats();
    }
    emit changed();
}

qint64 HistorySettingsModel::keepUpTo(qint64 maxItems) {
    // Brings the value into 1 to 10,000: 0 gives 1, and 25,000 gives 10,000.
    return maxItems < 1 ? 1 : std::min(maxItems, kMaxKeep);
}

qint64 HistorySettingsModel::keepUpTo() const {
    return keepUpTo(store().snapshot().maxItems);
}

QList<SettingsChoice<qint64>> HistorySettingsModel::keepChoices(qint64 keepUpTo, const QLocale& locale) {
    QList<qint64> values{50, 100, 200, 500, 1'000, 5'000, 10'000};
    // A stored value outside the presets gets a row of its own, so that the selection has one to
    // match: 300 lands between 200 and 500.
    if (!values.contains(keepUpTo)) {
        values.append(keepUpTo);
        std::sort(values.begin(), values.end());
    }
    QList<SettingsChoice<qint64>> choices;
    for (const qint64 v : values)
        choices.append({v, locale.toString(v) + QStringLiteral(" clips")});
    return choices;
}

SettingsBinding<qint64> HistorySettingsModel::keepBinding() const {
    SettingsBinding<qint64> field = binding(&VimoSettings::maxItems);
    // Only the reading is clamped: a stored 0 shows as 1 but is not rewritten until the user picks
    // a value.
    return {[get = field.get] { return keepUpTo(get()); }, field.set};
}

SettingsBinding<RetentionOption> HistorySettingsModel::retentionBinding() const {
    return retentionSelection(binding(&VimoSettings::maxAgeDays));
}

SettingsBinding<double> HistorySettingsModel::storageLimitBinding() const {
    SettingsBinding<qint64> field = binding(&VimoSettings::storageLimitMB);
    return {[get = field.get] { return double(get()); },
            [set = field.set](const double& value) {
                // Converting a double outside the range of qint64 is undefined, and that range
                // ends near 9.22e18. Values refused here, NaN included, leave the setting as it
                // was; fractions are cut, so 99.9 stores 99.
                if (std::isfinite(value) && std::fabs(value) < 9e18)
                    set(qint64(std::trunc(value)));
            }};
}

QString HistorySettingsModel::megabytes(qint64 bytes) {
    const double m = double(bytes) / kBytesPerMB;
    if (m >= 1024)
        return QString::asprintf("%.1f GB", m / 1024);
    // Keeps a small history from rounding to "0 MB", which is left for an empty one; from 1024 MB
    // on, the branch above applies, so 1536 MB reads "1.5 GB".
    if (bytes > 0 && m < 1)
        return QStringLiteral("<1 MB");
    return QString::number(qint64(std::round(m))) + QStringLiteral(" MB");
}

QString HistorySettingsModel::usageTitle() const {
    // The limit the history store enforces: a stored value beyond what fits in bytes is read clamped.
    return megabytes(stats_.totalBytes) + QStringLiteral(" of ") + megabytes(store().snapshot().storageLimitBytes());
}

QString HistorySettingsModel::usageSummary() const {
    return QString::number(stats_.itemCount) + QStringLiteral(" clips \u00b7 ") + QString::number(stats_.imageCount) +
           QStringLiteral(" images \u00b7 ") + QString::number(stats_.pinnedCount) + QStringLiteral(" pinned");
}

double HistorySettingsModel::usageFraction() const {
    // At least 1, so that a limit of 0 does not divide by zero; the clamp below holds an overfull
    // history at 1.0.
    const double limit = std::max<double>(double(store().snapshot().storageLimitBytes()), 1);
    return std::clamp(double(stats_.totalBytes) / limit, 0.0, 1.0);
}

SettingsConfirmation HistorySettingsModel::clearConfirmation() const {
    // Counts what clearUnpinned() is to remove: 120 clips with 20 pinned ask about 100.
    return SettingsConfirmation::clearHistory(std::max<qint64>(stats_.itemCount - stats_.pinnedCount, 0));
}

QString HistorySettingsModel::clearErrorMessage(const QString& reason) {
    return QStringLiteral("Couldn\u2019t clear the history: ") + reason;
}

void HistorySettingsModel::clearHistory() {
    // A second clear would replace the watched future, and the destructor would then wait for the
    // later one only.
    if (clearing_)
        return;
    clearing_ = true;
    emit changed();
    // The pool thread gets the store's address and not the model; the destructor's wait keeps it
    // in use only while the model exists.
    HistoryStoring* history = &history_;
    clearWatcher_.setFuture(QtConcurrent::run([history]() -> std::optional<QString> {
        try {
            history->clearUnpinned();
            return std::nullopt;
        } catch (const std::exception& e) {
            // Passed on as text, so that result() in finishClear() returns the failure instead of
            // throwing it.
            return QString::fromUtf8(e.what());
        }
    }));
}

void HistorySettingsModel::finishClear() {
    // Flag and error line are settled before readStats() announces the change, so that listeners
    // see them together with the new figures.
    clearing_ = false;
    const std::optional<QString> failure = clearWatcher_.result();
    if (failure) {
        qCWarning(lcStorage, "Clearing the history failed: %s", qUtf8Printable(*failure));
        clearError_ = clearErrorMessage(*failure);
    } else {
        clearError_.reset();
    }
    readStats();
    emit clearFinished();
}

} // namespace vimo
