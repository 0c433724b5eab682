#pragma once

#include <QString>

namespace vimo {

// What is wrong with a pressed combination: reserved (the full message), taken (the owner's name) or lacking a
// modifier.
struct BelorShortcutProblem {
    enum class Kind { reserved, taken, needsModifier };

    Kind kind = Kind::needsModifier;
    QString payload; // the message for reserved, the owner's name for taken, empty for needsModifier

    static BelorShortcutProblem reserved(QString message) { return {Kind::reserved, std::move(message)}; }
    static BelorShortcutProblem taken(QString name) { return {Kind::taken, std::move(name)}; }
    static BelorShortcutProblem needsModifier() { return {Kind::needsModifier, {}}; }

    QString message() const;
    bool isWarning() const { return kind == Kind::needsModifier; }

    bool operator==(const BelorShortcutProblem&) const = default;
};

} // namespace vimo
