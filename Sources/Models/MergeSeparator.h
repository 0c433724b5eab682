/*
 * Represents the text between merged clips as one of four fixed kinds or a custom string. The
 * factories build a value and separatorText turns it into characters. Equality and hashing share
 * the rule that customText counts only for custom.
 */
#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vimo {

// The text placed between merged clips.
struct MergeSeparator {
    enum class Kind { newLine, blankLine, space, comma, custom };
    Kind kind = Kind::newLine;
    QString customText; // only for `custom`

    static MergeSeparator newLine() { return {Kind::newLine, {}}; }
    static MergeSeparator blankLine() { return {Kind::blankLine, {}}; }
    static MergeSeparator space() { return {Kind::space, {}}; }
    static MergeSeparator comma() { return {Kind::comma, {}}; }
    static MergeSeparator custom(QString text) { return {Kind::custom, std::move(text)}; }

    QString separatorText() const {
        switch (kind) {
        case Kind::newLine:
            return QStringLiteral("\n");
        case Kind::blankLine:
            return QStringLiteral("\n\n");
        case Kind::space:
            return QStringLiteral(" ");
        case Kind::comma:
            return QStringLiteral(", ");
        case Kind::custom:
            return customText;
        }
        // Reached only when kind holds a number outside the enumerators; such a value acts like
        // newLine.
        return QStringLiteral("\n");
    }

    // The one-key object form ({"comma":{}}, {"custom":{"_0":"text"}}). On failure `error` gets the reason.
    static std::optional<MergeSeparator> fromJson(const QJsonValue& value, QString* error = nullptr);
    QJsonObject toJson() const;

    friend bool operator==(const MergeSeparator& a, const MergeSeparator& b) {
        // A comma value with leftover customText "x" still equals comma(), while custom("a") and
        // custom("b") differ.
        return a.kind == b.kind && (a.kind != Kind::custom || a.customText == b.customText);
    }
};

// Leaves customText out for the fixed kinds because equality does; equal values must hash alike to
// be found in a QHash or QSet.
inline size_t qHash(const MergeSeparator& s, size_t seed = 0) noexcept {
    return s.kind == MergeSeparator::Kind::custom ? qHashMulti(seed, int(s.kind), s.customText)
                                                  : qHashMulti(seed, int(s.kind));
}

} // namespace vimo
