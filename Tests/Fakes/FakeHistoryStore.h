/*
 * Stands in for the history store where a test needs to see what was saved. An upsert passes the
 * failure hook, is logged in calls, and is then answered as inserted or bumped depending on
 * whether its content hash is already in ids.
 */
#pragma once

#include "Fakes/NullHistoryStore.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace vimo::test {

// A history store that records every upsert, de-duplicates on the content hash like the real one, and fails on
// request.
class FakeHistoryStore final : public NullHistoryStore {
public:
    struct Call {
        NewClip clip;
        Date now;
        double echoWindow = 0;
    };

    UpsertOutcome upsert(const NewClip& clip, Date now, double echoWindowSeconds) override {
        // Runs before anything is recorded, so a throwing hook leaves both calls and ids
        // unchanged.
        if (failUpsert)
            failUpsert(clip);
        calls.append(Call{clip, now, echoWindowSeconds});
        ClipItem item;
        item.contentHash = clip.contentHash;
        item.kind = clip.kind;
        item.title = clip.title;
        item.sourceBundleID = clip.sourceBundleID;
        item.sourceAppName = clip.sourceAppName;
        item.isSensitive = clip.isSensitive;
        item.secretKinds = clip.secretKinds;
        item.expiresAt = clip.expiresAt;
        item.firstCopiedAt = item.lastCopiedAt = now;
        // A known hash keeps its first id, but the returned item carries the new clip's fields and
        // both its dates are the current call's.
        if (const auto it = ids.constFind(clip.contentHash); it != ids.constEnd()) {
            item.id = *it;
            return UpsertOutcome::bumped(item);
        }
        // Ids start at 1 and stay unique while entries are only added: hashes A, B, A give 1, 2,
        // 1.
        item.id = ids.size() + 1;
        ids.insert(clip.contentHash, item.id);
        return UpsertOutcome::inserted(item);
    }

    bool isAllowlisted(const QString& contentHash) override {
        // Counted before the possible throw, so failed lookups show up too.
        ++allowlistLookups;
        if (allowlistThrows)
            throw HistoryError("allowlist lookup failed");
        return allowlist.contains(contentHash);
    }

    QList<Call> calls;
    QHash<QString, qint64> ids;
    QSet<QString> allowlist;
    bool allowlistThrows = false;
    int allowlistLookups = 0;
    std::function<void(const NewClip&)> failUpsert; // throw from here to fail the upsert
};

} // namespace vimo::test
