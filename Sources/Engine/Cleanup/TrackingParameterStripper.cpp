/*
 * Finds web links in a text with one regular expression and works out which query items to cut
 * from each. Every match is first trimmed of punctuation that belongs to the sentence around it,
 * then its query is split at "&" and each item judged by name and, for one name, by host. The cuts
 * are computed relative to the link and shifted to text positions at the end. Nothing is changed
 * here: the caller receives the edits and applies them.
 */
#include "Engine/Cleanup/TrackingParameterStripper.h"

#include "Core/Unicode.h"

#include <QtGlobal>
#include <memory>
#include <unicode/regex.h>

namespace vimo {

const icu::RegexPattern& TrackingParameterStripper::urlPattern() {
    // Compiled once, on first use, and never freed. The pattern is shared, while each call of
    // edits() makes its own matcher, which holds the search state.
    static const icu::RegexPattern* p = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        icu::RegexPattern* compiled = icu::RegexPattern::compile(icu::UnicodeString(uR"(https?://[^\s<>"'`\]]+)"),
                                                                 UREGEX_CASE_INSENSITIVE, parseError, status);
        if (U_FAILURE(status) || !compiled)
            qFatal("built-in link pattern does not compile: %s", u_errorName(status));
        return compiled;
    }();
    return *p;
}

const QSet<QString>& TrackingParameterStripper::trackingNames() {
    // Entries must be lower case, because isTracking() lowercases a name before looking it up. The
    // set is never destroyed, so it stays usable during program exit.
    static const QSet<QString>& names = *new QSet<QString>{
        QStringLiteral("fbclid"),      QStringLiteral("gclid"),   QStringLiteral("dclid"),
        QStringLiteral("msclkid"),     QStringLiteral("twclid"),  QStringLiteral("mc_eid"),
        QStringLiteral("mc_cid"),      QStringLiteral("_ga"),     QStringLiteral("_gl"),
        QStringLiteral("igshid"),      QStringLiteral("igsh"),    QStringLiteral("yclid"),
        QStringLiteral("srsltid"),     QStringLiteral("mkt_tok"), QStringLiteral("_hsenc"),
        QStringLiteral("_hsmi"),       QStringLiteral("vero_id"), QStringLiteral("oly_enc_id"),
        QStringLiteral("oly_anon_id"), QStringLiteral("s_cid"),
    };
    return names;
}

qsizetype TrackingParameterStripper::trimmedLength(QStringView link) {
    qsizetype length = link.size();
    int depth = 0;
    for (qsizetype i = 0; i < link.size(); ++i) {
        if (link[i] == u'(') {
            ++depth;
        } else if (link[i] == u')') {
            // A parenthesis that was never opened belongs to the surrounding text and ends the
            // link: "a(b)c)." is cut to the 5 units of "a(b)c". Punctuation just before the cut is
            // then dropped as well.
            if (depth == 0) {
                length = i;
                break;
            }
            --depth;
        }
    }
    while (length > 0 && QStringView(u".,;:!?*").contains(link[length - 1]))
        --length;
    return length;
}

QString TrackingParameterStripper::host(QStringView link) {
    const qsizetype scheme = link.indexOf(u"://");
    if (scheme < 0)
        return {};
    QStringView h = link.mid(scheme + 3);
    for (qsizetype i = 0; i < h.size(); ++i) {
        if (h[i] == u'/' || h[i] == u'?' || h[i] == u'#') {
            h = h.left(i);
            break;
        }
    }
    // User information goes before the port, since it may contain a colon itself: "u:p@Host:80"
    // becomes "Host:80", then "Host". Cutting at the path, query or fragment first keeps an "@" or
    // ":" further on from being taken for part of the host.
    if (const qsizetype at = h.lastIndexOf(u'@'); at >= 0)
        h = h.mid(at + 1);
    if (const qsizetype colon = h.lastIndexOf(u':'); colon >= 0)
        h = h.left(colon);
    return h.toString().toLower();
}

bool TrackingParameterStripper::isTracking(QStringView item, const QString& host) {
    // An item without "=" is all name. Names are compared as written, without percent-decoding.
    const qsizetype eq = item.indexOf(u'=');
    const QString name = (eq < 0 ? item : item.left(eq)).toString().toLower();
    if (name.startsWith(QLatin1String("utm_")) || trackingNames().contains(name))
        return true;
    if (name != QLatin1String("si"))
        return false;
    // "si" is a share identifier on the video service and the music service's open links; elsewhere it may mean
    // anything.
    static const QStringList& siHosts =
        *new QStringList{QStringLiteral("youtube.com"), QStringLiteral("youtu.be"), QStringLiteral("open.spotify.com")};
    for (const QString& domain : siHosts)
        if (host == domain || host.endsWith(u'.' + domain))
            return true;
    return false;
}

QList<TextEdit> TrackingParameterStripper::urlEdits(QStringView link) {
    // The query ends where the fragment begins, and a "?" inside the fragment does not start one.
    qsizetype fragment = link.indexOf(u'#');
    if (fragment < 0)
        fragment = link.size();
    const qsizetype question = link.left(fragment).indexOf(u'?');
    if (question < 0 || question + 1 >= fragment)
        return {};

    struct Item {
        qsizetype start;
        qsizetype end;
        bool tracking;
    };
    const QString linkHost = host(link);
    QList<Item> items;
    qsizetype start = question + 1;
    // Runs up to and including the fragment position so that the last item, which has no "&" after
    // it, is closed too. An empty item, as between two "&", counts as one to keep.
    for (qsizetype i = start; i <= fragment; ++i) {
        if (i == fragment || link[i] == u'&') {
            items.append(Item{start, i, isTracking(link.mid(start, i - start), linkHost)});
            start = i + 1;
        }
    }

    qsizetype trackingCount = 0;
    for (const Item& it : items)
        trackingCount += it.tracking ? 1 : 0;
    if (trackingCount == 0)
        return {};
    // With no item left the "?" goes too, while a fragment stays.
    if (trackingCount == items.size())
        return {TextEdit::removal(question, fragment - question)};

    // The last kept item decides which "&" goes with each removed item, so the query stays well formed.
    qsizetype lastKept = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!items[i].tracking)
            lastKept = i;
    QList<TextEdit> edits;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (!it.tracking)
            continue;
        // Items before the last kept one take the "&" after them, later ones the "&" before them,
        // so no separator is claimed twice. In "?utm_a=1&b=2&gclid=3" the cuts are [1, 9) and [12,
        // 20), leaving "?b=2".
        if (i < lastKept)
            edits.append(TextEdit::removal(it.start, it.end + 1 - it.start));
        else
            edits.append(TextEdit::removal(it.start - 1, it.end - it.start + 1));
    }
    return edits;
}

QList<TextEdit> TrackingParameterStripper::edits(const QString& text) const {
    QList<TextEdit> result;
    if (!text.contains(QLatin1String("://")))
        return result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(urlPattern().matcher(status));
    if (U_FAILURE(status) || !matcher)
        return result;
    // The matcher refers to this string instead of copying it, so it has to be a named variable
    // that lives through the whole search.
    const icu::UnicodeString alias = unicode::alias(text);
    matcher->reset(alias);
    // ICU counts in UTF-16 units just as QString does, so its positions need no conversion. An
    // error during the search ends it, and the edits found so far are returned.
    while (matcher->find(status) && U_SUCCESS(status)) {
        const qsizetype location = matcher->start(status);
        const qsizetype end = matcher->end(status);
        QStringView link = QStringView(text).mid(location, end - location);
        link = link.left(trimmedLength(link));
        for (TextEdit e : urlEdits(link)) {
            e.range.lower += location;
            e.range.upper += location;
            result.append(e);
        }
    }
    return result;
}

} // namespace vimo
