#include "Engine/Capture/CapturePipeline.h"

#include "Core/Logging.h"
#include "Core/Unicode.h"
#include "Engine/Capture/CharacterPrefix.h"
#include "Engine/Capture/ClipClassification.h"
#include "Engine/Capture/ClipClassifier.h"
#include "Engine/Capture/ContentHasher.h"
#include "Engine/Capture/Utf8Text.h"
#include "Engine/Cleanup/RichPlainText.h"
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

// What a reader sees in the first rich flavour, for a clip without plain text: a key in a rich document must be
// found like one in plain text.
std::optional<QString> richFlavourText(const QList<ClipRepresentation>& reps) {
    for (const ClipRepresentation& r : reps) {
        if (r.uti == PasteboardType::html())
            return RichPlainText::fromHTML(r.data);
        if (r.uti == PasteboardType::rtf())
            if (std::optional<QString> text = RichPlainText::fromRTF(r.data))
                return text;
    }
    return std::nullopt;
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

QFuture<CaptureOutcome> CapturePipeline::process(qint64 changeCount) {
    return QtConcurrent::run(&worker_, [this, changeCount] { return capture(changeCount); });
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

// What one capture has found out so far, filled in step by step.
struct CapturePipeline::Capture {
    // The change as read when it was seen, or the clipboard as it stands, and the applications in front then.
    PasteboardReading& pasteboard;
    const FrontmostAppProviding& frontmost;
    // Stop after the reads, which the pasteboard then keeps for capture.
    bool readOnly = false;
    // gate
    QList<QString> types;
    VimoSettings settings;
    bool concealed = false;
    std::optional<AppRef> source;
    // read
    QList<ClipRepresentation> reps;
    // classify
    QString contentHash;
    ClipClassification classification;
    std::optional<QString> plainText;
    // The text titles are made from: the plain text, else the URL flavour, as classification reads them. A secret
    // in either must not reach the title in the clear.
    std::optional<QString> text;
    // scan
    bool allowlisted = false;
    QList<SecretMatch> matches;
    QList<QString> matchKinds;
};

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
    Capture c{pasteboard, frontmost, readOnly};
    if (const std::optional<CaptureOutcome> end = gate(c))
        return *end;
    if (const std::optional<CaptureOutcome> end = read(c, changeCount))
        return *end;
    classify(c);
    scan(c);
    return store(c, changeCount);
}

// Whether the change may be recorded at all: not our own write, not transient or generated, not from an ignored
// application. The pause is decided before, from the moment the change was seen.
std::optional<CaptureOutcome> CapturePipeline::gate(Capture& c) const {
    c.types = c.pasteboard.types();
    const QList<QString>& types = c.types;
    if (types.contains(PasteboardType::internalMarker()))
        return CaptureOutcome::skipped(CaptureSkipReason::vimoWrite());

    c.settings = settings_.snapshot();
    const VimoSettings& settings = c.settings;
    const bool transient = types.contains(PasteboardType::transient());
    const bool autoGenerated = types.contains(PasteboardType::autoGenerated());
    c.concealed = types.contains(PasteboardType::concealed());
    if (c.concealed) {
        if (transient || autoGenerated || !settings.keepConcealedItems)
            return CaptureOutcome::concealed();
    } else {
        if (transient)
            return CaptureOutcome::skipped(CaptureSkipReason::transient());
        if (autoGenerated)
            return CaptureOutcome::skipped(CaptureSkipReason::autoGenerated());
    }

    c.source = resolveSource(types, settings.ignoredApps, c.pasteboard, c.frontmost);
    if (!c.concealed) {
        QList<AppRef> candidates;
        if (c.source)
            candidates.append(*c.source);
        candidates += c.frontmost.recentlyFrontmost(kRecentlyFrontmostSeconds);
        for (const AppRef& candidate : candidates)
            if (AppIdentity::listed(settings.ignoredApps, candidate.bundleID))
                return CaptureOutcome::skipped(CaptureSkipReason::ignoredApp(candidate.bundleID));
    }
    return std::nullopt;
}

// The flavours within their caps, read while the clipboard still holds the change that was seen.
std::optional<CaptureOutcome> CapturePipeline::read(Capture& c, qint64 changeCount) const {
    const std::optional<QList<ClipRepresentation>> flavours = readRepresentations(c.types, c.pasteboard);
    if (c.readOnly)
        return CaptureOutcome::skipped(CaptureSkipReason::noContent());
    if (!flavours || flavours->isEmpty())
        return c.concealed ? CaptureOutcome::concealed() : CaptureOutcome::skipped(CaptureSkipReason::noContent());
    c.reps = *flavours;

    if (c.pasteboard.changeCount() != changeCount)
        return CaptureOutcome::skipped(CaptureSkipReason::changedWhileReading());
    return std::nullopt;
}

void CapturePipeline::classify(Capture& c) const {
    const QList<ClipRepresentation>& reps = c.reps;
    const ClipRepresentation& head = reps.first();
    c.contentHash = ContentHasher::hash(
        head.uti == PasteboardType::plainText() ? ContentHasher::trimmingOneTrailingNewline(head.data) : head.data);
    c.classification = ClipClassifier::classify(reps);

    for (const ClipRepresentation& r : reps)
        if (r.uti == PasteboardType::plainText()) {
            c.plainText = decodeUTF8(r.data);
            break;
        }

    c.text = c.plainText;
    if (!c.text)
        for (const ClipRepresentation& r : reps)
            if (r.uti == PasteboardType::url()) {
                c.text = decodeUTF8(r.data);
                break;
            }
    if (!c.plainText)
        if (const std::optional<QString> rich = richFlavourText(reps))
            c.text = c.text ? *c.text + QLatin1Char('\n') + *rich : *rich;
}

// Every clip with text is scanned, whatever its kind: a key copied beside an image or a file must not be stored in
// the clear.
void CapturePipeline::scan(Capture& c) const {
    try {
        c.allowlisted = store_.isAllowlisted(c.contentHash);
    } catch (...) {
        c.allowlisted = false; // a failed lookup must not stop the capture
    }

    const std::optional<QString>& text = c.text;
    const VimoSettings& settings = c.settings;
    QList<SecretMatch>& matches = c.matches;
    if (text && !text->isEmpty() && !c.allowlisted) {
        matches = scanner_.scan(*text, settings.detectPasswordsByContext);
        if (matches.isEmpty() && settings.detectLikelyPasswords && PasswordShape::isLikelyPassword(*text))
            matches.append(SecretMatch{QStringLiteral("likely-password"), TextRange{0, text->size()}});
    }
    for (const SecretMatch& m : matches)
        if (!c.matchKinds.contains(m.kind))
            c.matchKinds.append(m.kind);
}

// The history entry: titled and searchable only as far as what was found allows.
NewClip CapturePipeline::entry(const Capture& c, Date now) const {
    const QList<ClipRepresentation>& reps = c.reps;
    const ClipClassification& classification = c.classification;
    const std::optional<AppRef>& source = c.source;
    NewClip clip;
    clip.contentHash = c.contentHash;
    clip.kind = classification.kind;
    clip.imageWidth = classification.imageWidth;
    clip.imageHeight = classification.imageHeight;
    if (c.concealed && !c.allowlisted) {
        clip.isSensitive = true;
        clip.title = concealedTitle();
        clip.secretKinds = QList<QString>{QStringLiteral("concealed")} + c.matchKinds;
    } else if (!c.matches.isEmpty()) {
        clip.isSensitive = true;
        const QString masked = redactor_.mask(*c.text, c.matches);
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
        clip.secretKinds = c.matchKinds;
    } else {
        clip.title = classification.title;
        if (scansAsText(clip.kind)) {
            if (c.plainText)
                clip.searchText = characterPrefix(*c.plainText, kSearchTextCharacters);
        } else if (clip.kind == ClipKind::file) {
            clip.searchText = classification.title;
        }
    }
    if (scansAsText(clip.kind))
        clip.title = ClipClassifier::rowTitle(clip.title, source ? std::optional(source->bundleID) : std::nullopt);

    clip.fromRemoteDevice = c.types.contains(PasteboardType::remoteClipboard());
    if (clip.isSensitive)
        if (const std::optional<double> expiry = c.settings.secretExpiryInterval())
            clip.expiresAt = now.adding(*expiry);
    if (source) {
        clip.sourceBundleID = source->bundleID;
        clip.sourceAppName = source->name;
    }
    clip.representations = reps;
    return clip;
}

// Upserts the entry and reports the capture, or a failed store.
CaptureOutcome CapturePipeline::store(const Capture& c, qint64 changeCount) {
    const Date now = dateProvider_.now();
    const NewClip clip = entry(c, now);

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
        outcome = store_.upsert(clip, now, c.settings.echoWindowInterval());
    } catch (const std::exception& e) {
        return storeFailed(typeName(typeid(e)));
    } catch (...) {
        return storeFailed(QStringLiteral("unknown error"));
    }

    CaptureEvent event{changeCount, outcome, clip.isSensitive ? std::nullopt : c.plainText, c.source, clip.isSensitive};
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
