/*
 * Decodes the settings record from JSON, encodes it again and keeps its numbers within usable
 * bounds. Decoding starts from a copy of the defaults, replaces each field whose key holds a
 * readable value, then clamps, and lists in unreadKeys what the next save would lose. The
 * accessors that give seconds and bytes run the same clamp functions, so a record filled in
 * directly obeys the same limits. Merging application presets is a separate step, called on a
 * finished record, that returns a changed copy.
 */
#include "Models/VimoSettings.h"

#include "Models/JsonReading.h"
#include "Platform/AppIdentity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace vimo {

namespace {

// Reads one key at a time from the stored object and notes every key whose stored content the record cannot
// carry: a present value it could not read, a list element it dropped, a number it had to bring into range, a key
// it does not know. Such content would be gone after the next save.
struct FieldReader {
    // Held by reference, so the object must outlive the reader.
    const QJsonObject& object;
    QStringList* unread;

    // Records a key once however many of its elements fail: three bad cleanup rules give one
    // entry. Without a list to fill it does nothing.
    void note(QLatin1String key) const {
        if (unread && !unread->contains(key))
            unread->append(key);
    }

    template <typename T, typename Reader> void read(QLatin1String key, T& field, Reader reader) const {
        const QJsonValue value = object.value(key);
        // Missing or null keeps the default; so does anything the reader cannot make sense of.
        if (value.isUndefined() || value.isNull())
            return;
        // The outer optional says whether the value was readable. For a field that is itself
        // optional, the value moved in is the inner optional.
        if (auto read = reader(value))
            field = std::move(*read);
        else
            note(key);
    }

    // Runs after the field has been read. It also works on optional fields, where going from a
    // number to absent counts as a change and is noted.
    template <typename T> void clamp(QLatin1String key, T& field, T clamped) const {
        if (field != clamped) {
            field = clamped;
            note(key);
        }
    }
};

// Builds a reader from a name lookup. A value that is not a string and a name the lookup does not
// know both give nullopt, so the field keeps its default and the key is noted.
template <typename Enum> auto enumReader(std::optional<Enum> (*fromRaw)(const QString&)) {
    return [fromRaw](const QJsonValue& v) -> std::optional<Enum> {
        const auto text = json::readString(v);
        return text ? fromRaw(*text) : std::nullopt;
    };
}

std::optional<QList<AppRef>> readAppList(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    // An empty array is a readable value: it gives an empty list that replaces the default
    // applications, so a list the user emptied stays empty.
    QList<AppRef> apps;
    for (const QJsonValue& element : value.toArray()) {
        auto app = AppRef::fromJson(element);
        if (!app)
            return std::nullopt; // one bad element and the whole list falls back
        apps.append(std::move(*app));
    }
    return apps;
}

QJsonArray appListToJson(const QList<AppRef>& apps) {
    QJsonArray array;
    for (const AppRef& app : apps)
        array.append(app.toJson());
    return array;
}

// Absent must be written as null rather than left out: a missing secretExpirySeconds would decode
// to the default 600 instead of "never expire".
QJsonValue optionalToJson(const std::optional<qint64>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

const auto readInt = [](const QJsonValue& v) { return json::readInt64(v); };
// Wraps the number twice to fit FieldReader::read: an empty outer optional means unreadable, which
// must not be confused with a readable "absent".
const auto readOptionalInt = [](const QJsonValue& v) -> std::optional<std::optional<qint64>> {
    if (auto i = json::readInt64(v))
        return std::optional<qint64>(*i);
    return std::nullopt;
};

} // namespace

// --- limits ---------------------------------------------------------------------------------------------------------

qint64 VimoSettings::clampStorageLimitMB(qint64 mb) {
    // Both 0 and -5 become 250, while 1 is kept.
    if (mb <= 0)
        return defaults().storageLimitMB;
    // The cap keeps the later multiplication by 1,048,576 within a signed 64-bit number.
    return std::min(mb, kMaxStorageLimitMB);
}

std::optional<qint64> VimoSettings::clampMaxAgeDays(std::optional<qint64> days) {
    // Absent, zero and negative all come out as absent, meaning no age limit.
    if (!days || *days <= 0)
        return std::nullopt;
    return std::min(*days, kMaxAgeDays);
}

std::optional<qint64> VimoSettings::clampSecretExpirySeconds(std::optional<qint64> seconds) {
    if (!seconds)
        return std::nullopt;
    // Zero and below go to 600 seconds, not to absent, since absent would keep secrets forever.
    if (*seconds <= 0)
        return defaults().secretExpirySeconds;
    return std::min(*seconds, kMaxDurationSeconds);
}

qint64 VimoSettings::clampEchoWindowSeconds(qint64 seconds) {
    // Only negative values fall back; 0 passes through because it is a valid setting.
    if (seconds < 0)
        return defaults().echoWindowSeconds;
    return std::min(seconds, kMaxDurationSeconds);
}

qint64 VimoSettings::maxItemsLimit() const {
    // Decoding does not clamp maxItems, so the bound exists only here: a stored 50,000 stays in
    // the record and is saved again as written, but reads as 10,000, and 0 reads as 1.
    return std::clamp<qint64>(maxItems, 1, 10'000);
}

std::optional<double> VimoSettings::maxAgeLimitSeconds() const {
    const auto days = clampMaxAgeDays(maxAgeDays);
    if (!days)
        return std::nullopt;
    // The product is formed in integers and cannot overflow, because the clamp holds it to at most
    // kMaxDurationSeconds; 30 days give 2,592,000.
    return double(*days * 86'400);
}

qint64 VimoSettings::storageLimitBytes() const {
    // The clamp has to come before the multiplication. The default 250 gives 262,144,000 bytes.
    return clampStorageLimitMB(storageLimitMB) * 1'048'576;
}

std::optional<double> VimoSettings::secretExpiryInterval() const {
    // Clamping keeps absent as absent, so an empty result means "never expire" and not a bad
    // number.
    const auto seconds = clampSecretExpirySeconds(secretExpirySeconds);
    if (!seconds)
        return std::nullopt;
    return double(*seconds);
}

double VimoSettings::echoWindowInterval() const {
    return double(clampEchoWindowSeconds(echoWindowSeconds));
}

// --- coding ---------------------------------------------------------------------------------------------------------

const VimoSettings& VimoSettings::defaults() {
    // Initialised on first use, from the member initialisers in the header. The clamp functions
    // and the decoder take their fallback values from here.
    static const VimoSettings record;
    return record;
}

std::optional<VimoSettings> VimoSettings::fromJson(const QByteArray& bytes, QStringList* unreadKeys) {
    const QJsonDocument doc = json::parseDocument(bytes);
    // Rejects the whole input when the top level is not an object; a single bad field never does.
    if (!doc.isObject())
        return std::nullopt;
    return fromJsonValue(doc.object(), unreadKeys);
}

std::optional<VimoSettings> VimoSettings::fromJsonValue(const QJsonValue& value, QStringList* unreadKeys) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    // Starting from the defaults is what lets FieldReader::read simply return for a missing key.
    VimoSettings s = defaults();
    const FieldReader r{o, unreadKeys};
    const auto readBool = [](const QJsonValue& v) { return json::readBool(v); };
    // QLatin1String only points at the characters, which is fine here because the arguments are
    // string literals.
    auto key = [](const char* k) { return QLatin1String(k); };

    r.read(key("showInDock"), s.showInDock, readBool);
    r.read(key("panelPosition"), s.panelPosition, enumReader(&panelPositionFromRawValue));
    r.read(key("showPreviewPane"), s.showPreviewPane, readBool);
    r.read(key("hasCompletedOnboarding"), s.hasCompletedOnboarding, readBool);
    r.read(key("maxItems"), s.maxItems, readInt);
    // Null keeps the default, which is absent here, so "no age limit" survives a save and a load.
    r.read(key("maxAgeDays"), s.maxAgeDays, readOptionalInt);
    r.read(key("storageLimitMB"), s.storageLimitMB, readInt);
    r.read(key("imageShrink"), s.imageShrink, enumReader(&imageShrinkThresholdFromRawValue));
    r.read(key("findTextInImages"), s.findTextInImages, readBool);

    // A record from before presets had versions has no usable version: it counts as version 1 so it is migrated.
    s.appPresetsVersion = 1;
    // An unreadable version leaves the 1 in place and is noted.
    r.read(key("appPresetsVersion"), s.appPresetsVersion, readInt);

    // The application lists are all or nothing: one unreadable entry keeps the default list and
    // notes the key, unlike the cleanup rules below.
    r.read(key("protectedApps"), s.protectedApps, readAppList);
    r.read(key("ignoredApps"), s.ignoredApps, readAppList);

    // Null here is a choice ("never expire"), unlike the other optionals where null just keeps the default.
    if (o.value(key("secretExpirySeconds")).isNull())
        s.secretExpirySeconds = std::nullopt;
    else
        r.read(key("secretExpirySeconds"), s.secretExpirySeconds, readOptionalInt);

    r.read(key("detectPasswordsByContext"), s.detectPasswordsByContext, readBool);
    r.read(key("detectLikelyPasswords"), s.detectLikelyPasswords, readBool);
    r.read(key("hideFromScreenSharing"), s.hideFromScreenSharing, readBool);
    r.read(key("keepConcealedItems"), s.keepConcealedItems, readBool);
    r.read(key("pasteFormatting"), s.pasteFormatting, enumReader(&pasteFormattingFromRawValue));
    r.read(key("useDestinationFont"), s.useDestinationFont, readBool);
    r.read(key("mergeSeparator"), s.mergeSeparator, [](const QJsonValue& v) { return MergeSeparator::fromJson(v); });
    r.read(key("stackEndBehaviour"), s.stackEndBehaviour, enumReader(&stackEndBehaviourFromRawValue));
    r.read(key("aiApps"), s.aiApps, readAppList);
    r.read(key("labelBundleBlocks"), s.labelBundleBlocks, readBool);
    r.read(key("removeChatTimestamps"), s.removeChatTimestamps, readBool);
    r.read(key("removeChatSenderNames"), s.removeChatSenderNames, readBool);
    r.read(key("stripTrackingParameters"), s.stripTrackingParameters, readBool);

    // The user's own rules: keep every one that reads, drop the rest, never lose the list for one bad rule.
    const QJsonValue rules = o.value(key("customCleanupRules"));
    // The default rule list is empty, so appending yields just the readable stored rules, in
    // stored order.
    if (rules.isArray()) {
        for (const QJsonValue& element : rules.toArray()) {
            if (auto rule = CleanupRule::fromJson(element))
                s.customCleanupRules.append(std::move(*rule));
            else
                r.note(key("customCleanupRules"));
        }
    } else if (!rules.isUndefined() && !rules.isNull()) {
        // A value of another type, such as a string, leaves the list empty and is noted; missing
        // or null is not.
        r.note(key("customCleanupRules"));
    }

    r.read(key("cleanOnSystemPaste"), s.cleanOnSystemPaste, readBool);
    r.read(key("pollingMode"), s.pollingMode, enumReader(&pollingModeFromRawValue));
    r.read(key("echoWindowSeconds"), s.echoWindowSeconds, readInt);

    // A hand-edited number that later arithmetic cannot use safely is brought into range here, once, so no reader
    // ever sees it; values in range stay exactly as written.
    r.clamp(key("storageLimitMB"), s.storageLimitMB, clampStorageLimitMB(s.storageLimitMB));
    // A stored 0 becomes absent and is noted. A value that is already absent equals its clamped
    // form, so nothing is noted.
    r.clamp(key("maxAgeDays"), s.maxAgeDays, clampMaxAgeDays(s.maxAgeDays));
    // Null, read above as "never expire", passes through unchanged, while -1 becomes 600 and is
    // noted.
    r.clamp(key("secretExpirySeconds"), s.secretExpirySeconds, clampSecretExpirySeconds(s.secretExpirySeconds));
    r.clamp(key("echoWindowSeconds"), s.echoWindowSeconds, clampEchoWindowSeconds(s.echoWindowSeconds));

    if (unreadKeys) {
        // The known keys come from encoding the default record, so toJsonObject has to write each
        // key that is read above, including absent optionals as null. A key it left out would be
        // reported as unknown here. The list is built once and never deleted.
        static const QStringList& known = *new QStringList(defaults().toJsonObject().keys());
        // Appends directly because an object holds a key once and the earlier notes used known
        // keys only. Entries the caller already had in the list stay.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!known.contains(it.key()))
                unreadKeys->append(it.key());
    }
    return s;
}

// The key spellings must match those in fromJsonValue: a mismatch makes the setting return to its
// default on the next load. Values are written as they stand in the record, without clamping.
QJsonObject VimoSettings::toJsonObject() const {
    QJsonArray rules;
    for (const CleanupRule& rule : customCleanupRules)
        rules.append(rule.toJson());
    return QJsonObject{
        {QLatin1String("showInDock"), showInDock},
        {QLatin1String("panelPosition"), rawValue(panelPosition)},
        {QLatin1String("showPreviewPane"), showPreviewPane},
        {QLatin1String("hasCompletedOnboarding"), hasCompletedOnboarding},
        {QLatin1String("maxItems"), maxItems},
        {QLatin1String("maxAgeDays"), optionalToJson(maxAgeDays)},
        {QLatin1String("storageLimitMB"), storageLimitMB},
        {QLatin1String("imageShrink"), rawValue(imageShrink)},
        {QLatin1String("findTextInImages"), findTextInImages},
        {QLatin1String("appPresetsVersion"), appPresetsVersion},
        {QLatin1String("protectedApps"), appListToJson(protectedApps)},
        {QLatin1String("ignoredApps"), appListToJson(ignoredApps)},
        {QLatin1String("secretExpirySeconds"), optionalToJson(secretExpirySeconds)},
        {QLatin1String("detectPasswordsByContext"), detectPasswordsByContext},
        {QLatin1String("detectLikelyPasswords"), detectLikelyPasswords},
        {QLatin1String("hideFromScreenSharing"), hideFromScreenSharing},
        {QLatin1String("keepConcealedItems"), keepConcealedItems},
        {QLatin1String("pasteFormatting"), rawValue(pasteFormatting)},
        {QLatin1String("useDestinationFont"), useDestinationFont},
        {QLatin1String("mergeSeparator"), mergeSeparator.toJson()},
        {QLatin1String("stackEndBehaviour"), rawValue(stackEndBehaviour)},
        {QLatin1String("aiApps"), appListToJson(aiApps)},
        {QLatin1String("labelBundleBlocks"), labelBundleBlocks},
        {QLatin1String("removeChatTimestamps"), removeChatTimestamps},
        {QLatin1String("removeChatSenderNames"), removeChatSenderNames},
        {QLatin1String("stripTrackingParameters"), stripTrackingParameters},
        {QLatin1String("customCleanupRules"), rules},
        {QLatin1String("cleanOnSystemPaste"), cleanOnSystemPaste},
        {QLatin1String("pollingMode"), rawValue(pollingMode)},
        {QLatin1String("echoWindowSeconds"), echoWindowSeconds},
    };
}

QByteArray VimoSettings::toJson() const {
    // Compact form leaves out line breaks and indentation.
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact);
}

// --- preset migration -----------------------------------------------------------------------------------------------

QList<AppRef> VimoSettings::appending(const QList<AppRef>& newApps, QList<AppRef> list) {
    // A preset is new only when no entry names its application, by any of its identifiers.
    QSet<QString> seen;
    // Entries are compared by canonical identity, so a preset is recognised even if the list names
    // the same application by another identifier. Duplicates already in the list are kept.
    for (const AppRef& app : list)
        seen.insert(AppIdentity::canonical(app.bundleID));
    for (const AppRef& app : newApps) {
        const QString identity = AppIdentity::canonical(app.bundleID);
        if (seen.contains(identity))
            continue;
        // Recording the identity at once also drops repeats within newApps: adding B, B to a list
        // holding A gives A, B.
        seen.insert(identity);
        list.append(app);
    }
    return list;
}

VimoSettings VimoSettings::migratingAppPresets() const {
    if (appPresetsVersion > 1)
        return *this;
    VimoSettings s = *this;
    // Existing entries keep their order and new presets follow them. The version passed is the one
    // of the unchanged record, the same for the three lists.
    s.protectedApps = appending(AppPresets::added(AppPresets::protectedApps(), appPresetsVersion), s.protectedApps);
    s.ignoredApps = appending(AppPresets::added(AppPresets::ignored(), appPresetsVersion), s.ignoredApps);
    s.aiApps = appending(AppPresets::added(AppPresets::ai(), appPresetsVersion), s.aiApps);
    s.appPresetsVersion = AppPresets::currentVersion;
    return s;
}

} // namespace vimo
