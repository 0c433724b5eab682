// The text cleaner runs the user's own find-and-replace rule (a regular expression or plain text, typed into the
// settings) over copied text. Whatever the rule and the text, it returns, within its time budget, with ranges that
// lie in the input.
//
// Input: one flag byte, then pattern, replacement and text separated by NUL bytes.
#include "Engine/Cleanup/TextCleaner.h"
#include "FuzzSupport.h"

#include <QUuid>

using namespace vimo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const QList<QByteArray> parts = fuzz::bytes(data + 1, size - 1).split('\0');
    const QString pattern = QString::fromUtf8(parts.value(0));
    const QString replacement = QString::fromUtf8(parts.value(1));
    const QString text = QString::fromUtf8(parts.mid(2).join('\0'));

    CleanupRule rule;
    rule.id = QUuid::fromString(QStringLiteral("0f6f2a0e-3c2b-4f0e-9a51-6d2f3b7c1e11"));
    rule.name = QStringLiteral("fuzz");
    rule.matchKind = (flags & 1) ? CleanupRule::MatchKind::text : CleanupRule::MatchKind::regex;
    rule.pattern = pattern;
    rule.replacement = replacement;
    if (flags & 2)
        rule.scope = CleanupRule::Scope::forApp(AppRef{QStringLiteral("org.example.editor"), QStringLiteral("Editor")});

    CleanupOptions options;
    options.removeChatTimestamps = flags & 4;
    options.removeChatSenderNames = flags & 8;
    options.stripTrackingParameters = flags & 16;
    options.customRules = {rule};
    const std::optional<QString> source = (flags & 32)   ? std::optional<QString>(TextCleaner::chatBundleID)
                                          : (flags & 64) ? std::optional<QString>(QStringLiteral("org.example.editor"))
                                                         : std::nullopt;

    QList<QString> timedOut;
    const TextCleaner cleaner({}, {}, {}, [&](const QList<QString>& ids) { timedOut = ids; });
    const CleanupResult result = cleaner.clean(text, source, options);

    qsizetype previousEnd = 0;
    for (const TextRange& r : result.removedRanges) {
        FUZZ_CHECK(r.lower >= previousEnd); // sorted, overlaps merged (touching ones stay apart)
        FUZZ_CHECK(r.upper > r.lower && r.lower >= 0 && r.upper <= text.size());
        previousEnd = r.upper;
    }
    for (const QString& id : result.appliedRuleIDs)
        FUZZ_CHECK(id == TextCleaner::chatSendersID || id == TextCleaner::chatTimestampsID ||
                   id == TextCleaner::trackingID || id == rule.idString());
    FUZZ_CHECK(!timedOut.contains(rule.idString()) || !result.appliedRuleIDs.contains(rule.idString()));
    if (result.appliedRuleIDs.isEmpty())
        FUZZ_CHECK(result.text == text);
    FUZZ_CHECK(result.timestampCount >= 0);
    return 0;
}
