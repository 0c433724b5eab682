/*
 * Measures how evenly a value's bytes are spread and tests it for signs that it is a template,
 * prose or a stock word. The checks are independent of each other and can run in any order; only
 * isCommonWord() relies on another function, looking its trimmed value up in commonWords(). They
 * keep no state between calls beyond constant tables built on first use.
 */
#include "Engine/Secrets/SecretValueFilters.h"

#include <array>
#include <cmath>

namespace vimo {

double ShannonEntropy::bitsPerCharacter(QStringView value) {
    const QByteArray bytes = value.toUtf8();
    if (bytes.isEmpty())
        return 0;
    std::array<qsizetype, 256> counts{};
    // The cast matters where char is signed: a UTF-8 byte of 0x80 or above would otherwise give a
    // negative index.
    for (char b : bytes)
        ++counts[static_cast<unsigned char>(b)];
    const double n = double(bytes.size());
    double bits = 0;
    for (qsizetype c : counts) {
        // Unseen bytes must be skipped, since 0 * log2(0) is NaN and would spoil the sum.
        if (c == 0)
            continue;
        const double p = double(c) / n;
        // For "aabb" both bytes have p = 0.5 and add 0.5 each, giving 1 bit; "aaaa" gives 0.
        bits -= p * std::log2(p);
    }
    return bits;
}

namespace SecretValueFilters {

const QSet<QString>& commonWords() {
    // Allocated once and never freed, so the reference stays valid even during static destruction
    // at exit.
    static const QSet<QString>& words = *new QSet<QString>{
        QStringLiteral("required"), QStringLiteral("optional"),     QStringLiteral("string"),
        QStringLiteral("number"),   QStringLiteral("boolean"),      QStringLiteral("integer"),
        QStringLiteral("double"),   QStringLiteral("float"),        QStringLiteral("password"),
        QStringLiteral("passwd"),   QStringLiteral("undefined"),    QStringLiteral("nothing"),
        QStringLiteral("object"),   QStringLiteral("array"),        QStringLiteral("value"),
        QStringLiteral("input"),    QStringLiteral("field"),        QStringLiteral("empty"),
        QStringLiteral("default"),  QStringLiteral("hidden"),       QStringLiteral("masked"),
        QStringLiteral("string?"),  QStringLiteral("bool"),         QStringLiteral("int"),
        QStringLiteral("text"),     QStringLiteral("yourpassword"),
    };
    return words;
}

bool isPlaceholder(QStringView value) {
    static const std::array<QLatin1String, 6> prefixes{QLatin1String("<"),  QLatin1String("${"), QLatin1String("{{"),
                                                       QLatin1String("{%"), QLatin1String("$("), QLatin1String("%(")};
    static const std::array<QLatin1String, 8> words{QLatin1String("example"),      QLatin1String("xxxx"),
                                                    QLatin1String("your_api_key"), QLatin1String("your-api-key"),
                                                    QLatin1String("placeholder"),  QLatin1String("changeme"),
                                                    QLatin1String("your_token"),   QLatin1String("token_here")};
    const QString lower = value.toString().toLower();
    // Template openers count only at the start, so "abc${x}" passes here, while the words below
    // match anywhere, as in "my-example-1".
    for (const auto& p : prefixes)
        if (lower.startsWith(p))
            return true;
    for (const auto& w : words)
        if (lower.contains(w))
            return true;
    return false;
}

bool isWordLike(QStringView value) {
    int run = 0;
    for (QChar c : value) {
        // Surrogate halves are never a-z, so walking UTF-16 units resets on exactly the scalars that should.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            // "passwords" returns true at its ninth letter; "password1" stops at eight.
            if (++run >= 9)
                return true;
        } else {
            run = 0;
        }
    }
    return false;
}

bool isCommonWord(QStringView value) {
    static const QString& trimmed = *new QString(QStringLiteral(",;:.)]}"));
    QString lower = value.toString().toLower();
    qsizetype start = 0, end = lower.size();
    while (start < end && trimmed.contains(lower[start]))
        ++start;
    // The bound on start leaves an all-punctuation value empty, which is not in the set.
    while (end > start && trimmed.contains(lower[end - 1]))
        --end;
    return commonWords().contains(lower.mid(start, end - start));
}

} // namespace SecretValueFilters
} // namespace vimo
