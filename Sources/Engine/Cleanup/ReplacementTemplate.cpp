#include "Engine/Cleanup/ReplacementTemplate.h"

namespace vimo {

ReplacementTemplate::ReplacementTemplate(const QString& text, int groupCount) {
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            segments_.append(Segment{std::exchange(literal, {}), -1});
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            if (i + 1 < n)
                literal.append(text[++i]);
            else
                literal.append(c); // a lone backslash at the end stays as written
            continue;
        }
        if (c == u'$' && i + 1 < n && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
            // The first digit always belongs to the reference; further digits only while the number still names
            // an existing group, so "$12" with two groups is group 1 followed by "2".
            int group = text[++i].unicode() - u'0';
            while (i + 1 < n && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
                const int longer = group * 10 + (text[i + 1].unicode() - u'0');
                if (longer > groupCount)
                    break;
                group = longer;
                ++i;
            }
            flush();
            segments_.append(Segment{{}, group});
            continue;
        }
        literal.append(c);
    }
    flush();
}

void ReplacementTemplate::appendExpansion(QString& out, const QString& subject, const RegexMatch& match) const {
    for (const Segment& p : segments_) {
        if (p.group < 0)
            out.append(p.literal);
        else if (match.hasGroup(p.group)) {
            const TextRange r = match.group(p.group);
            out.append(QStringView(subject).mid(r.lower, r.length()));
        }
    }
}

} // namespace vimo
