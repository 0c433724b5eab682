/*
 * Keeps a bounded list of which application came to the front and when. The constructor seeds it
 * and subscribes to the source, didActivate appends to it, and the two readers walk it from the
 * newest end. The lock guards the list, because readers and the callback may run on different
 * threads.
 */
#include "Engine/Capture/FrontmostAppTracker.h"

#include "Platform/AppIdentity.h"

namespace vimo {

// An empty identifier counts as no application, and an empty name falls back to the identifier.
std::optional<AppRef> FrontmostAppTracker::normalized(const std::optional<AppRef>& app) {
    if (!app || app->bundleID.isEmpty())
        return std::nullopt;
    AppRef ref = *app;
    if (ref.name.isEmpty())
        ref.name = ref.bundleID;
    return ref;
}

FrontmostAppTracker::FrontmostAppTracker(std::optional<QString> ownBundleID, ActiveApplicationSource* source,
                                         std::optional<AppRef> initial, const DateProviding& dateProvider)
    : ownBundleID_(std::move(ownBundleID)), dateProvider_(dateProvider), source_(source) {
    // Goes in without the lock, since no callback is registered yet.
    if (const std::optional<AppRef> app = normalized(initial); app && !AppIdentity::same(ownBundleID_, app->bundleID))
        history_.append(Activation{app, dateProvider_.now()});
    if (source_)
        observer_ = source_->subscribe([this](const std::optional<AppRef>& app) { didActivate(app); });
}

FrontmostAppTracker::~FrontmostAppTracker() {
    if (source_ && observer_)
        source_->unsubscribe(*observer_);
}

void FrontmostAppTracker::didActivate(const std::optional<AppRef>& activated) {
    const std::optional<AppRef> app = normalized(activated);
    // While the program's own window is in front, the application the user came from stays the newest entry.
    if (app && AppIdentity::same(ownBundleID_, app->bundleID))
        return;
    const Date now = dateProvider_.now();
    std::lock_guard guard(lock_);
    // An absent application is stored too, because its start time marks the end of the one before.
    history_.append(Activation{app, now});
    if (history_.size() > kHistoryLimit)
        history_.remove(0, history_.size() - kHistoryLimit);
}

std::optional<AppRef> FrontmostAppTracker::frontmostApp() const {
    std::lock_guard guard(lock_);
    if (history_.isEmpty())
        return std::nullopt;
    return history_.constLast().app;
}

QList<AppRef> FrontmostAppTracker::recentlyFrontmost(double withinSeconds) const {
    const Date cutoff = dateProvider_.now().adding(-withinSeconds);
    QList<AppRef> result;
    std::lock_guard guard(lock_);
    // An entry ends where the next newer one starts. With A since 0, B since 10 and now 12, a
    // window of 5 gives B and A, but a window of 1 stops at A, which ended at 10, before the
    // cutoff of 11.
    std::optional<Date> end; // the newest activation is still in front
    for (qsizetype i = history_.size() - 1; i >= 0; --i) {
        const Activation& a = history_.at(i);
        if (end && *end < cutoff)
            break; // this and every older activation ended before the window
        if (a.app && !result.contains(*a.app))
            result.append(*a.app);
        end = a.since;
    }
    return result;
}

} // namespace vimo
