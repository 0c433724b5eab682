#pragma once

#include "Models/AppPresets.h"
#include "Models/AppRef.h"
#include "Models/CleanupRule.h"
#include "Models/MergeSeparator.h"
#include "Models/PasteFormatting.h"
#include "Models/SettingsEnums.h"
#include "Models/StackEndBehaviour.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vimo {

// The single persisted settings record. Plain value, compared field by field.
struct VimoSettings {
    bool showInDock = false;
    PanelPosition panelPosition = PanelPosition::cursor;
    bool showPreviewPane = true;
    bool hasCompletedOnboarding = false;
    qint64 maxItems = 200;
    std::optional<qint64> maxAgeDays;
    qint64 storageLimitMB = 250;
    ImageShrinkThreshold imageShrink = ImageShrinkThreshold::above4K;
    bool findTextInImages = true;
    qint64 appPresetsVersion = AppPresets::currentVersion;
    QList<AppRef> protectedApps = AppRefDefaults::defaultProtected();
    QList<AppRef> ignoredApps = AppRefDefaults::defaultIgnored();
    std::optional<qint64> secretExpirySeconds = 600;
    bool detectPasswordsByContext = true;
    bool detectLikelyPasswords = true;
    bool hideFromScreenSharing = true;
    bool keepConcealedItems = false;
    PasteFormatting pasteFormatting = PasteFormatting::withoutColours;
    bool useDestinationFont = false;
    MergeSeparator mergeSeparator = MergeSeparator::newLine();
    StackEndBehaviour stackEndBehaviour = StackEndBehaviour::restoreLastClip;
    QList<AppRef> aiApps = AppRefDefaults::defaultAI();
    bool labelBundleBlocks = true;
    bool removeChatTimestamps = true;
    bool removeChatSenderNames = false;
    bool stripTrackingParameters = true;
    QList<CleanupRule> customCleanupRules;
    bool cleanOnSystemPaste = true;
    PollingMode pollingMode = PollingMode::adaptive;
    qint64 echoWindowSeconds = 2;

    // The default record, built once.
    static const VimoSettings& defaults();

    // Limits for numbers that later arithmetic multiplies or adds to dates. Decoding brings a hand-edited value into
    // these bounds (values inside them are kept exactly); the accessors below apply them again for records that a
    // writer filled in directly.
    static constexpr qint64 kMaxDurationSeconds = 1'000'000'000'000;    // ~31,700 years; exact as a double
    static constexpr qint64 kMaxAgeDays = kMaxDurationSeconds / 86'400; // 11,574,074 days
    static constexpr qint64 kMaxStorageLimitMB = INT64_MAX / 1'048'576; // the byte limit still fits 64 bits
    // <= 0 would make retention delete every unpinned item; no user means that: the default 250.
    static qint64 clampStorageLimitMB(qint64 mb);
    // <= 0 would remove everything at once; it means never, as the History pane reads it.
    static std::optional<qint64> clampMaxAgeDays(std::optional<qint64> days);
    // Absent stays "never"; <= 0 would expire every secret on capture: the default 600.
    static std::optional<qint64> clampSecretExpirySeconds(std::optional<qint64> seconds);
    // Below 0: the default 2. Zero (no merging of repeats) is kept.
    static qint64 clampEchoWindowSeconds(qint64 seconds);

    // What readers use for their arithmetic.
    qint64 maxItemsLimit() const;                       // maxItems clamped to 1...10,000
    std::optional<double> maxAgeLimitSeconds() const;   // maxAgeDays x 86,400; absent = no age limit
    qint64 storageLimitBytes() const;                   // storageLimitMB x 1,048,576, never overflowing
    std::optional<double> secretExpiryInterval() const; // seconds; absent = never expire
    double echoWindowInterval() const;                  // seconds

    // Tolerant decoding: fails only when the JSON is not an object. `unreadKeys`, when given, receives the keys
    // whose stored content the record could not take over as written (unreadable values, dropped rules, numbers
    // brought into range, unknown keys), so a caller can keep the original bytes before they are overwritten.
    static std::optional<VimoSettings> fromJson(const QByteArray& json, QStringList* unreadKeys = nullptr);
    static std::optional<VimoSettings> fromJsonValue(const QJsonValue& value, QStringList* unreadKeys = nullptr);
    // All thirty keys; absent optionals as JSON null.
    QByteArray toJson() const;
    QJsonObject toJsonObject() const;

    // Appends the presets introduced after appPresetsVersion to the three application lists.
    VimoSettings migratingAppPresets() const;
    static QList<AppRef> appending(const QList<AppRef>& newApps, QList<AppRef> list);

    friend bool operator==(const VimoSettings&, const VimoSettings&) = default;
};

} // namespace vimo
