#pragma once

#include "Protocols/BundleFormatting.h"

namespace vimo {

// Several text clips as one text of labelled, fenced blocks, for pasting into an assistant's prompt.
class BundleFormatter final : public BundleFormatting {
public:
    QString format(const QList<ItemWithText>& items, bool labelBlocks, const QTimeZone& timeZone) const override;

    static QString label(const ClipItem& item, const QTimeZone& timeZone);
    static QString block(const ClipItem& item, const QString& text, bool labelBlocks, const QTimeZone& timeZone);
    static bool isBareURL(const QString& text);
    static qsizetype longestBacktickRun(const QString& text);
    static bool isJSON(const QString& text);
};

} // namespace vimo
