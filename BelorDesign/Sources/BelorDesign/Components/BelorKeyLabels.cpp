/*
 * Turns virtual key codes into keycap text, trying a fixed table of named keys, then the function
 * keys, then the keyboard layout. The layout is reached through one replaceable provider shared by
 * the whole process. providerMutex guards that provider, while the two key tables are constant and
 * are read without a lock.
 */
#include "BelorDesign/Components/BelorKeyLabels.h"

#include "BelorDesign/Components/KeyCodeTable.h"

#include <QHash>
#include <QMutex>
#include <array>

namespace vimo::BelorKeyLabels {

namespace {
struct Named {
    QString label;
    QString spoken;
};

const QHash<quint16, Named>& named() {
    static const QHash<quint16, Named> table{
        {49, {QStringLiteral("Space"), QStringLiteral("Space")}},
        {36, {QStringLiteral("\u21A9"), QStringLiteral("Return")}},
        {48, {QStringLiteral("\u21E5"), QStringLiteral("Tab")}},
        {51, {QStringLiteral("\u232B"), QStringLiteral("Delete")}},
        {117, {QStringLiteral("\u2326"), QStringLiteral("Forward Delete")}},
        {53, {QStringLiteral("\u238B"), QStringLiteral("Escape")}},
        {123, {QStringLiteral("\u2190"), QStringLiteral("Left Arrow")}},
        {124, {QStringLiteral("\u2192"), QStringLiteral("Right Arrow")}},
        {125, {QStringLiteral("\u2193"), QStringLiteral("Down Arrow")}},
        {126, {QStringLiteral("\u2191"), QStringLiteral("Up Arrow")}},
        {115, {QStringLiteral("\u2196"), QStringLiteral("Home")}},
        {119, {QStringLiteral("\u2198"), QStringLiteral("End")}},
        {116, {QStringLiteral("\u21DE"), QStringLiteral("Page Up")}},
        {121, {QStringLiteral("\u21DF"), QStringLiteral("Page Down")}},
        {76, {QStringLiteral("\u2324"), QStringLiteral("Enter")}},
    };
    return table;
}

// The position gives the number: 122 stands first and is F1, 99 is third and F3, 90 is last and
// F20. Reordering the entries relabels the keys.
constexpr std::array<quint16, 20> kFunctionKeys{122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                                103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

QMutex providerMutex;
// Call with providerMutex held, since the result refers to the shared object itself.
LayoutProvider& provider() {
    static LayoutProvider p = defaultLayoutProvider();
    return p;
}

// Zero means that the code is not a function key, so callers can use the result as a condition.
int functionKeyNumber(quint16 keyCode) {
    for (size_t i = 0; i < kFunctionKeys.size(); ++i)
        if (kFunctionKeys[i] == keyCode)
            return int(i) + 1;
    return 0;
}
} // namespace

LayoutProvider defaultLayoutProvider() {
    return [](quint16 keyCode) -> std::optional<QString> {
        const auto sym = KeyCodeTable::keysym(keyCode);
        if (!sym)
            return std::nullopt;
        const auto ch = KeyCodeTable::character(*sym);
        if (!ch)
            return std::nullopt;
        return QString(QChar(*ch));
    };
}

void setLayoutProvider(LayoutProvider p) {
    QMutexLocker lock(&providerMutex);
    // An empty function restores the default provider instead of being stored.
    provider() = p ? std::move(p) : defaultLayoutProvider();
}

bool isFunctionKey(quint16 keyCode) {
    return functionKeyNumber(keyCode) != 0;
}

std::optional<QString> spokenName(quint16 keyCode) {
    const auto it = named().constFind(keyCode);
    if (it == named().constEnd())
        return std::nullopt;
    return it->spoken;
}

std::optional<QString> layoutCharacter(quint16 keyCode) {
    LayoutProvider p;
    {
        // The provider is copied under the lock and called after its release, so a slow one does
        // not hold up other threads and one that calls setLayoutProvider does not deadlock on this
        // non-recursive mutex.
        QMutexLocker lock(&providerMutex);
        p = provider();
    }
    std::optional<QString> raw = p ? p(keyCode) : std::nullopt;
    if (!raw)
        return std::nullopt;
    const QString trimmed = raw->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The named table has to come before the layout: the space bar's character is white space, which
// layoutCharacter turns into nullopt, so without its entry the label would be "Key 49".
QString label(quint16 keyCode) {
    const auto it = named().constFind(keyCode);
    if (it != named().constEnd())
        return it->label;
    if (const int n = functionKeyNumber(keyCode))
        return QStringLiteral("F%1").arg(n);
    if (const auto ch = layoutCharacter(keyCode))
        return ch->toUpper(); // QString::toUpper is the full, locale-independent mapping
    return QStringLiteral("Key %1").arg(keyCode);
}

} // namespace vimo::BelorKeyLabels
