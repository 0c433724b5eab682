#pragma once

#include "Models/CaptureSkipReason.h"
#include "Models/UpsertOutcome.h"

#include <optional>

namespace vimo {

// What one capture did.
struct CaptureOutcome {
    enum class Kind {
        skipped,    // see skipReason
        stored,     // see upsert: the history store's result, with the stored item
        concealed,  // marked concealed by its source and not stored
        storeFailed // the history store threw; nothing was stored
    };

    Kind kind = Kind::storeFailed;
    std::optional<CaptureSkipReason> skipReason;
    std::optional<UpsertOutcome> upsert;

    static CaptureOutcome skipped(CaptureSkipReason reason) { return {Kind::skipped, std::move(reason), {}}; }
    static CaptureOutcome stored(UpsertOutcome outcome) { return {Kind::stored, {}, std::move(outcome)}; }
    static CaptureOutcome concealed() { return {Kind::concealed, {}, {}}; }
    static CaptureOutcome storeFailed() { return {Kind::storeFailed, {}, {}}; }

    friend bool operator==(const CaptureOutcome&, const CaptureOutcome&) = default;
};

} // namespace vimo
