#include "Engine/Capture/CapturePipeline.h"

#include "Core/Logging.h"
#include "Core/Unicode.h"
#include "Engine/Capture/CharacterPrefix.h"
#include "Engine/Capture/ClipClassifier.h"
#include "Engine/Capture/ContentHasher.h"
#include "Engine/Capture/Utf8Text.h"
#include "Engine/Secrets/PasswordShape.h"
#include "Models/NewClip.h"
#include "Models/PasteboardType.h"
#include "Platform/AppIdentity.h"

#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vimo {

namespace {

// Read cap for the source marker: far more than any identifier, far less than a hostile owner could send.
constexpr qint64 kSourceMarkerReadBytes = 4'096;

bool isIdentifierCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
           c == QLatin1Char('_');
}

// Reverse-DNS bundle identifiers and desktop-file ids: letters, digits, ".", "-" and "_".
bool isIdentifier(const QString& s) {
    return !s.isEmpty() && s.size() <= CapturePipeline::kSourceIdentifierMaxLength &&
           std::all_of(s.begin(), s.end(), isIdentifierCharacter);
}

QString lastIdentifierComponent(const QString& id) {
    const QStringList parts = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? id : parts.last();
}

// The error's type name only: messages of store errors may quote what was being stored.
QString typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

bool scansAsText(ClipKind kind) {
    return kind == ClipKind::text || kind == ClipKind::rich || kind == ClipKind::link || kind == ClipKind::color;
}

} // namespace

QString CapturePipeline::concealedTitle() {
    return QString(8, QChar(0x2022));
}

qint64 CapturePipeline::capBytes(const QString& type) {
    return PasteboardType::imageTypes().contains(type) ? kImageCapBytes : kOtherCapBytes;
}

CapturePipeline::CapturePipeline(PasteboardAccessing& pasteboard, const FrontmostAppProviding& frontmost,
                                 const SettingsReading& settings, HistoryStoring& store, const SecretScanning& scanner,
                                 const Redacting& redactor, const DateProviding& dateProvider,
                                 AppNameResolver appNameResolver)
    : pasteboard_(pasteboard), frontmost_(frontmost), settings_(settings), store_(store), scanner_(scanner),
      redactor_(redactor), dateProvider_(dateProvider), appName_(std::move(appNameResolver)) {
    // One capture at a time, at the lowest priority that still makes progress.
    worker_.setMaxThreadCount(1);
    worker_.setThreadPriority(QThread::LowPriority);
    pasteboard_.setChangeReader(
        [this](qint64 changeCount, PasteboardReading& change) { readChange(changeCount, change); });
    PasteboardAccessing::ReadAhead ahead;
    ahead.allowed = [this] {
        std::lock_guard guard(lock_);
        return !userPaused_;
    };
    ahead.first = [this](const QList<QString>& types) { return firstRead(types); };
    pasteboard_.setReadAhead(std::move(ahead));
}

CapturePipeline::~CapturePipeline() {
    // First: a capture may be waiting for a change's reader.
    pasteboard_.setReadAhead({});
    pasteboard_.setChangeReader({});
    worker_.waitForDone();
}

// The frontmost applications as they were when a change was seen; the pipeline asks for one window only.
class CapturePipeline::SeenFrontmost final : public FrontmostAppProviding {
public:
    explicit SeenFrontmost(const SeenChange& seen) : seen_(seen) {}
    std::optional<AppRef> frontmostApp() const override { return seen_.frontmost; }
    QList<AppRef> recentlyFrontmost(double) const override { return seen_.recentlyFrontmost; }

private:
    const SeenChange& seen_;
};

void CapturePipeline::readChange(qint64 changeCount, PasteboardReading& change) {
    SeenChange seen{frontmost_.frontmostApp(), frontmost_.recentlyFrontmost(kRecentlyFrontmostSeconds), false};
    {
        std::lock_guard guard(lock_);
        seen.paused = userPaused_;
        seen_[changeCount] = seen;
        while (seen_.size() > size_t(kSeenChangesKept))
            seen_.erase(seen_.begin());
    }
    // Nothing at all is read while capture is paused; otherwise the decision runs up to the reads, so that only what
    // capture would read is read, and a copy skipped for its markers or its application is not read at all.
    if (!seen.paused)
        captureFrom(changeCount, change, SeenFrontmost(seen), true);
}

// The clipboard as its types alone describe it: notes the first flavour the reads ask for, and answers none.
class CapturePipeline::FirstReadProbe final : public PasteboardReading {
public:
    explicit FirstReadProbe(const QList<QString>& types) : types_(types) {}
    qint64 changeCount() const override { return -1; }
    QList<QString> types() override { return types_; }
    std::optional<QByteArray> data(const QString&) override { return std::nullopt; }
    std::optional<QString> string(const QString&) override { return std::nullopt; }
    PasteboardRead data(const QString& type, qint64 maxBytes) override {
        if (!first && PasteboardType::capturePriority().contains(type))
            first = std::pair(type, maxBytes);
        return PasteboardRead{PasteboardRead::Status::failed, {}};
    }
    std::optional<std::pair<QString, qint64>> first;

private:
    QList<QString> types_;
};

std::optional<std::pair<QString, qint64>> CapturePipeline::firstRead(const QList<QString>& types) {
    // Which application a source marker names is known only once it is read: nothing ahead of that.
    if (types.contains(PasteboardType::source()))
        return std::nullopt;
    FirstReadProbe probe(types);
    captureFrom(-1, probe, frontmost_, true);
    return probe.first;
}

std::optional<CapturePipeline::SeenChange> CapturePipeline::takeSeen(qint64 changeCount) {
    std::lock_guard guard(lock_);
    std::optional<SeenChange> seen;
    if (const auto it = seen_.find(changeCount); it != seen_.end())
        seen = it->second;
    seen_.erase(seen_.begin(), seen_.upper_bound(changeCount));
    return seen;
}

QFuture<CaptureOutcome> CapturePipeline::process(qint64 changeCount) {
    return QtConcurrent::run(&worker_, [this, changeCount] { return capture(changeCount); });
}

CaptureStatus CapturePipeline::statusLocked() const {
    if (userPaused_)
        return CaptureStatus::pausedUser;
    if (storeFailed_)
        return CaptureStatus::pausedStoreError;
    return CaptureStatus::running;
}

std::function<void()> CapturePipeline::statusReportLocked() {
    const CaptureStatus now = statusLocked();
    if (now == reportedStatus_)
        return {};
    reportedStatus_ = now;
    if (!onStatusChange_)
        return {};
    return [hook = onStatusChange_, now] { hook(now); };
}

void CapturePipeline::setUserPaused(bool paused) {
    std::function<void()> report;
    {
        std::lock_guard guard(lock_);
        userPaused_ = paused;
        report = statusReportLocked();
    }
    if (report)
        report();
}

CaptureStatus CapturePipeline::status() const {
    std::lock_guard guard(lock_);
    return statusLocked();
}

std::optional<CaptureEvent> CapturePipeline::lastCapture() const {
    std::lock_guard guard(lock_);
    return lastCapture_;
}

void CapturePipeline::setOnCapture(std::function<void(const CaptureEvent&)> hook) {
    std::lock_guard guard(lock_);
    onCapture_ = std::move(hook);
}

void CapturePipeline::setOnStatusChange(std::function<void(CaptureStatus)> hook) {
    std::lock_guard guard(lock_);
    onStatusChange_ = std::move(hook);
}

std::optional<QString> CapturePipeline::sourceMarker(PasteboardReading& pasteboard) const {
    const PasteboardRead read = pasteboard.data(PasteboardType::source(), kSourceMarkerReadBytes);
    if (!read.isOK())
        return std::nullopt;
    const std::optional<QString> text = decodeUTF8(read.data);
    if (!text)
        return std::nullopt;
    const QString id = unicode::trimmedWhitespaceAndNewlines(*text);
    if (!isIdentifier(id))
        return std::nullopt;
    return id;
}

std::optional<AppRef> CapturePipeline::resolveSource(const QList<QString>& types, const QList<AppRef>& ignoredApps,
                                                     PasteboardReading& pasteboard,
                                                     const FrontmostAppProviding& frontmost) const {
    const std::optional<AppRef> front = frontmost.frontmostApp();
    if (!types.contains(PasteboardType::source()))
        return front;
    const std::optional<QString> id = sourceMarker(pasteboard);
    if (!id)
        return front;
    if (front && AppIdentity::same(front->bundleID, *id))
        return front;
    for (const AppRef& app : ignoredApps)
        if (AppIdentity::same(*id, app.bundleID))
            return app;
    if (appName_)
        if (const std::optional<QString> name = appName_(*id); name && !name->isEmpty())
            return AppRef{*id, *name};
    return AppRef{*id, lastIdentifierComponent(*id)};
}

std::optional<QList<ClipRepresentation>> CapturePipeline::readRepresentations(const QList<QString>& types,
                                                                              PasteboardReading& pasteboard) const {
    QList<ClipRepresentation> reps;
    const QList<QString>& priority = PasteboardType::capturePriority();
    for (qsizetype i = 0; i < priority.size(); ++i) {
        const QString& type = priority[i];
        if (!types.contains(type))
            continue;
        if (reps.size() == kMaxRepresentations)
            break;
        const qint64 cap = capBytes(type);
        // The cap goes to the read itself, so an owner that streams without end is cut off there.
        const PasteboardRead read = pasteboard.data(type, cap);
        const bool plain = type == PasteboardType::plainText();
        if (read.status == PasteboardRead::Status::tooLarge || (read.isOK() && read.data.size() > cap)) {
            if (plain)
                return std::nullopt;
            continue;
        }
        if (!read.isOK() || read.data.isEmpty())
            continue;
        reps.append(ClipRepresentation{type, read.data, qint64(i)});
    }
    return reps;
}

CaptureOutcome CapturePipeline::capture(qint64 changeCount) {
    {
        std::lock_guard guard(lock_);
        if (userPaused_)
            return CaptureOutcome::skipped(CaptureSkipReason::pausedByUser());
    }
    // The change as it was read when it was seen, when the pasteboard kept it; else the clipboard as it stands.
    const std::shared_ptr<PasteboardReading> kept = pasteboard_.change(changeCount);
    const std::optional<SeenChange> seen = takeSeen(changeCount);
    if (seen && seen->paused)
        return CaptureOutcome::skipped(CaptureSkipReason::pausedByUser());
    if (kept && kept->changeCount() != changeCount)
        return CaptureOutcome::skipped(CaptureSkipReason::changedWhileReading());
    PasteboardReading& pasteboard = kept ? *kept : static_cast<PasteboardReading&>(pasteboard_);
    if (seen)
        return captureFrom(changeCount, pasteboard, SeenFrontmost(*seen), false);
    return captureFrom(changeCount, pasteboard, frontmost_, false);
}

CaptureOutcome CapturePipeline::captureFrom(qint64 changeCount, PasteboardReading& pasteboard,
                                            const FrontmostAppProviding& frontmost, bool readOnly) {
    const QList<QString> types = pasteboard.types();
    if (types.contains(PasteboardType::internalMarker()))
        return CaptureOutcome::skipped(CaptureSkipReason::vimoWrite());

    const VimoSettings settings = settings_.snapshot();
    const bool transient = types.contains(PasteboardType::transient());
    const bool autoGenerated = types.contains(PasteboardType::autoGenerated());
    const bool concealed = types.contains(PasteboardType::concealed());
    if (concealed) {
        if (transient || autoGenerated || !settings.keepConcealedItems)
            return CaptureOutcome::concealed();
    } else {
        if (transient)
            return CaptureOutcome::skipped(CaptureSkipReason::transient());
        if (autoGenerated)
            return CaptureOutcome::skipped(CaptureSkipReason::autoGenerated());
    }

    const std::optional<AppRef> source = resolveSource(types, settings.ignoredApps, pasteboard, frontmost);
    if (!concealed) {
        QList<AppRef> candidates;
        if (source)
            candidates.append(*source);
        candidates += frontmost.recentlyFrontmost(kRecentlyFrontmostSeconds);
        for (const AppRef& candidate : candidates)
            if (AppIdentity::listed(settings.ignoredApps, candidate.bundleID))
                return CaptureOutcome::skipped(CaptureSkipReason::ignoredApp(candidate.bundleID));
    }

    const std::optional<QList<ClipRepresentation>> read = readRepresentations(types, pasteboard);
    if (readOnly)
        return CaptureOutcome::skipped(CaptureSkipReason::noContent());
    if (!read || read->isEmpty())
        return concealed ? CaptureOutcome::concealed() : CaptureOutcome::skipped(CaptureSkipReason::noContent());
    const QList<ClipRepresentation>& reps = *read;

    if (pasteboard.changeCount() != changeCount)
        return CaptureOutcome::skipped(CaptureSkipReason::changedWhileReading());

    const ClipRepresentation& head = reps.first();
    const QString contentHash = ContentHasher::hash(
        head.uti == PasteboardType::plainText() ? ContentHasher::trimmingOneTrailingNewline(head.data) : head.data);
    const ClipClassification classification = ClipClassifier::classify(reps);

    std::optional<QString> plainText;
    for (const ClipRepresentation& r : reps)
        if (r.uti == PasteboardType::plainText()) {
            plainText = decodeUTF8(r.data);
            break;
        }

    // The text titles are made from: the plain text, else the URL flavour, as classification reads them. A secret
    // in either must not reach the title in the clear.
    std::optional<QString> text = plainText;
    if (!text)
        for (const ClipRepresentation& r : reps)
            if (r.uti == PasteboardType::url()) {
                text = decodeUTF8(r.data);
                break;
            }

    bool allowlisted = false;
    try {
        allowlisted = store_.isAllowlisted(contentHash);
    } catch (...) {
        allowlisted = false; // a failed lookup must not stop the capture
    }

    // Every clip with text is scanned, whatever its kind: a key copied beside an image or a file must not be stored
    // in the clear.
    QList<SecretMatch> matches;
    if (text && !text->isEmpty() && !allowlisted) {
        matches = scanner_.scan(*text, settings.detectPasswordsByContext);
        if (matches.isEmpty() && settings.detectLikelyPasswords && PasswordShape::isLikelyPassword(*text))
            matches.append(SecretMatch{QStringLiteral("likely-password"), TextRange{0, text->size()}});
    }
    QList<QString> matchKinds;
    for (const SecretMatch& m : matches)
        if (!matchKinds.contains(m.kind))
            matchKinds.append(m.kind);

    NewClip clip;
    clip.contentHash = contentHash;
    clip.kind = classification.kind;
    clip.imageWidth = classification.imageWidth;
    clip.imageHeight = classification.imageHeight;
    if (concealed && !allowlisted) {
        clip.isSensitive = true;
        clip.title = concealedTitle();
        clip.secretKinds = QList<QString>{QStringLiteral("concealed")} + matchKinds;
    } else if (!matches.isEmpty()) {
        clip.isSensitive = true;
        const QString masked = redactor_.mask(*text, matches);
        if (clip.kind == ClipKind::image) {
            clip.title = classification.title; // made from the pixel size, never from the text
        } else if (clip.kind == ClipKind::file) {
            QByteArray fileData;
            for (const ClipRepresentation& r : reps)
                if (r.uti == PasteboardType::fileURL()) {
                    fileData = r.data;
                    break;
                }
            clip.title = ClipClassifier::fileTitle(fileData, masked); // its fallback is the text: give it the mask
        } else {
            clip.title = ClipClassifier::textTitle(masked);
        }
        clip.secretKinds = matchKinds;
    } else {
        clip.title = classification.title;
        if (scansAsText(clip.kind)) {
            if (plainText)
                clip.searchText = characterPrefix(*plainText, kSearchTextCharacters);
        } else if (clip.kind == ClipKind::file) {
            clip.searchText = classification.title;
        }
    }
    if (scansAsText(clip.kind))
        clip.title = ClipClassifier::rowTitle(clip.title, source ? std::optional(source->bundleID) : std::nullopt);

    const Date now = dateProvider_.now();
    clip.fromRemoteDevice = types.contains(PasteboardType::remoteClipboard());
    if (clip.isSensitive)
        if (const std::optional<double> expiry = settings.secretExpiryInterval())
            clip.expiresAt = now.adding(*expiry);
    if (source) {
        clip.sourceBundleID = source->bundleID;
        clip.sourceAppName = source->name;
    }
    clip.representations = reps;

    auto storeFailed = [&](const QString& errorType) {
        qCCritical(lcCapture, "Capture store failed: %s", qPrintable(errorType));
        std::function<void()> report;
        {
            std::lock_guard guard(lock_);
            storeFailed_ = true;
            report = statusReportLocked();
        }
        if (report)
            report();
        return CaptureOutcome::storeFailed();
    };
    UpsertOutcome outcome;
    try {
        outcome = store_.upsert(clip, now, settings.echoWindowInterval());
    } catch (const std::exception& e) {
        return storeFailed(typeName(typeid(e)));
    } catch (...) {
        return storeFailed(QStringLiteral("unknown error"));
    }

    CaptureEvent event{changeCount, outcome, clip.isSensitive ? std::nullopt : plainText, source, clip.isSensitive};
    std::function<void(const CaptureEvent&)> onCapture;
    std::function<void()> report;
    {
        std::lock_guard guard(lock_);
        storeFailed_ = false;
        lastCapture_ = event;
        onCapture = onCapture_;
        report = statusReportLocked();
    }
    if (onCapture)
        onCapture(event);
    if (report)
        report();
    return CaptureOutcome::stored(std::move(outcome));
}

} // namespace vimo
