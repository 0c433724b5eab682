/*
 * Compares the owner's pid with this process first, then matches window class, instance and
 * executable name against a cached set of desktop entries. A miss reloads the set and tries once
 * more, so each call for an unmatched window costs a full load. The mutex guards the cached set,
 * through both matching and reloading.
 */
#include "Platform/Linux/WindowApplicationResolver.h"

#include "Platform/Linux/SystemProcessLister.h"

#include <unistd.h>

namespace vimo {

WindowApplicationResolver::WindowApplicationResolver(QString ownBundleID, QStringList dataDirs, QString procRoot)
    : ownBundleID_(std::move(ownBundleID)), dataDirs_(std::move(dataDirs)), procRoot_(std::move(procRoot)),
      entries_(DesktopEntries::load(dataDirs_)) {}

std::optional<AppRef> WindowApplicationResolver::resolve(const WindowOwner& owner) {
    if (owner.pid > 0 && owner.pid == qint64(::getpid()))
        return AppRef{ownBundleID_, ownBundleID_};
    const QString exe =
        owner.pid > 0 ? SystemProcessLister::executableName(owner.pid, procRoot_).value_or(QString()) : QString();
    // The executable name is looked up before locking, so other callers do not wait for that read.
    std::lock_guard lock(mutex_);
    std::optional<DesktopEntry> entry = entries_.match(owner.wmClass, owner.wmInstance, exe);
    if (!entry) {
        // Perhaps installed since we last looked.
        entries_ = DesktopEntries::load(dataDirs_);
        entry = entries_.match(owner.wmClass, owner.wmInstance, exe);
    }
    if (!entry)
        return std::nullopt;
    return AppRef{entry->id, entry->name.isEmpty() ? entry->id : entry->name};
}

} // namespace vimo
