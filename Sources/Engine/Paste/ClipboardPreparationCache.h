#pragma once

#include "Models/ClipRepresentation.h"

#include <QList>
#include <QString>
#include <mutex>
#include <optional>

namespace vimo {

// The prepared flavours of the current clipboard, keyed by its change count, so the paste-key interceptor can swap
// in a cleaned or redacted version without preparing anything while it holds the user's key event. One instance
// is shared by capture, the paste service and the interceptor. Header-only, so every engine library that holds the
// cache can use it without linking this one.
class ClipboardPreparationCache final {
public:
    struct Entry {
        qint64 changeCount = 0;
        bool isSensitive = false;
        std::optional<QList<ClipRepresentation>> redactedFlavours;
        qint64 redactedCount = 0;
        std::optional<QList<ClipRepresentation>> cleanedFlavours;
        std::optional<QString> sourceBundleID;
        qint64 byteSize = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Replaces whatever is stored, whatever its change count.
    void store(Entry entry) {
        std::lock_guard guard(lock_);
        stored_ = std::move(entry);
    }
    // The stored entry when it describes this change count.
    std::optional<Entry> entry(qint64 changeCount) const {
        std::lock_guard guard(lock_);
        if (stored_ && stored_->changeCount == changeCount)
            return stored_;
        return std::nullopt;
    }
    void clear() {
        std::lock_guard guard(lock_);
        stored_.reset();
    }
    // Moves the stored entry from one change count to another; does nothing when it describes a different one.
    void rekey(qint64 from, qint64 to) {
        std::lock_guard guard(lock_);
        if (stored_ && stored_->changeCount == from)
            stored_->changeCount = to;
    }

private:
    mutable std::mutex lock_;
    std::optional<Entry> stored_;
};

} // namespace vimo
