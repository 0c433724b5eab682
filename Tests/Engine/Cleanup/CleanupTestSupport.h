/*
 * Builds cleanup rules with the fields the tests care about, and a regex budget on a clock that
 * stands still, so results do not depend on how fast the machine is.
 */
#pragma once

#include "Engine/Cleanup/RegexBudget.h"
#include "FakeMonotonicTime.h"
#include "Models/CleanupRule.h"

#include <QUuid>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << '"';
}

namespace vimo::test {

// Reading the time never uses up the 0.1 s here, but a pattern that exhausts the backtracking
// memory still ends its search early.
inline RegexBudget stillBudget() {
    return RegexBudget(FakeMonotonicTime::still(), 0.1);
}

// Each call draws a new random id, so two rules built from the same arguments still differ by id.
inline CleanupRule rule(CleanupRule::MatchKind kind, const QString& pattern, const QString& replacement,
                        CleanupRule::Scope scope = CleanupRule::Scope::anyApp()) {
    CleanupRule r;
    r.id = QUuid::createUuid();
    r.name = QStringLiteral("rule");
    r.scope = std::move(scope);
    r.matchKind = kind;
    r.pattern = pattern;
    r.replacement = replacement;
    r.isEnabled = true;
    return r;
}
inline CleanupRule regexRule(const QString& p, const QString& r) {
    return rule(CleanupRule::MatchKind::regex, p, r);
}
inline CleanupRule textRule(const QString& p, const QString& r) {
    return rule(CleanupRule::MatchKind::text, p, r);
}

} // namespace vimo::test
