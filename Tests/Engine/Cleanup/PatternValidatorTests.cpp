/*
 * Checks what the user is told about a find pattern: no message for a usable one, a request for
 * text when it is empty, and otherwise a common prefix followed by a reason.
 */
#include "Engine/Cleanup/PatternValidator.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(PatternValidator, GivesTheEditorsMessages) {
    using K = CleanupRule::MatchKind;
    const QString prefix = QString::fromUtf8("This pattern isn\u2019t valid: ");
    // "(" is valid as literal text and broken as a regex, so the kind decides, except that an
    // empty pattern is refused in both. "(a)\2" refers to a group that does not exist and is
    // reported as a bad escape. Errors without wording of their own, such as the reversed bounds
    // in "a{2,1}" or the unlimited look-behind, end in "check its syntax."
    struct Case {
        QString pattern;
        K kind;
        std::optional<QString> message;
    } cases[] = {
        {"", K::text, QStringLiteral("Enter text to find.")},
        {"", K::regex, QStringLiteral("Enter text to find.")},
        {"(", K::text, std::nullopt},
        {"a+b", K::regex, std::nullopt},
        {"(a)\\1", K::regex, std::nullopt},
        {"(", K::regex, prefix + "a parenthesis is not closed."},
        {"(?<name>a", K::regex, prefix + "a parenthesis is not closed."},
        {")", K::regex, prefix + "a closing parenthesis has no matching opening one."},
        {"*a", K::regex, prefix + "a quantifier such as * or + has nothing to repeat."},
        {"a|+", K::regex, prefix + "a quantifier such as * or + has nothing to repeat."},
        {"[abc", K::regex, prefix + "a bracket is not closed."},
        {"abc\\", K::regex, prefix + "the pattern ends with a backslash."},
        {"\\p{NoSuchProperty}", K::regex, prefix + QString::fromUtf8("an escape sequence isn\u2019t valid.")},
        {"(a)\\2", K::regex, prefix + QString::fromUtf8("an escape sequence isn\u2019t valid.")},
        {"\\x{zz}", K::regex, prefix + QString::fromUtf8("an escape sequence isn\u2019t valid.")},
        {"a{2,1}", K::regex, prefix + "check its syntax."},
        {"(?<=a+)b", K::regex, prefix + "check its syntax."},
        {"[z-a]", K::regex, prefix + "check its syntax."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PatternValidator::validationError(c.pattern, c.kind), c.message) << c.pattern.toStdString();
}

} // namespace
} // namespace vimo
