/*
 * Pairs a ClipItem with which of three things happened to it. The factories move the item into the
 * result, and equality compares both the kind and the item.
 */
#pragma once

#include "Models/ClipItem.h"

namespace vimo {

// What the history store did with a NewClip.
struct UpsertOutcome {
    enum class Kind { inserted, bumped, echo };
    Kind kind = Kind::inserted;
    ClipItem item;

    static UpsertOutcome inserted(ClipItem i) { return {Kind::inserted, std::move(i)}; }
    static UpsertOutcome bumped(ClipItem i) { return {Kind::bumped, std::move(i)}; }
    static UpsertOutcome echo(ClipItem i) { return {Kind::echo, std::move(i)}; }

    friend bool operator==(const UpsertOutcome&, const UpsertOutcome&) = default;
};

} // namespace vimo
