#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// One kind of secret the scanner looks for. `id` becomes the kind of every match.
struct SecretRule {
    enum class Options { none, caseInsensitive };

    // A rule that matches everything between an opening and a closing line; the body length is counted in
    // Unicode scalars between the end of the opening and the start of the closing.
    struct Block {
        QString closingPattern;
        qsizetype minBody = 0;
        qsizetype maxBody = 0;

        friend bool operator==(const Block&, const Block&) = default;
    };

    QString id;
    QString pattern; // ICU syntax
    int secretGroup = 1;
    QList<QString> keywords; // lowercase ASCII; none means the rule always runs
    std::optional<double> minEntropy;
    bool requiresPasswordContext = false;
    Options options = Options::none;
    QList<int> alternateSecretGroups;
    bool keyedValue = false;
    bool rejectsWordLikeValues = false;
    std::optional<Block> block;

    friend bool operator==(const SecretRule&, const SecretRule&) = default;
};

namespace SecretRules {

// The built-in rules, in scan order: an earlier rule wins a span that two rules find.
const QList<SecretRule>& all();

} // namespace SecretRules
} // namespace vimo
