/*
 * Checks what the history list returns: matches, filters, order, expiry and tolerance of odd rows,
 * along with the totals and the allowlist. The main device is comparison: items() answers from an
 * in-memory index or a planned SQL query, while referenceItems() answers the same question with
 * one statement and serves as the measure. Smaller tests fix single rules with literal results;
 * the later ones compare many queries over a generated history, after a series of writes, and over
 * text that is not valid UTF-8. Rows changed over a separate connection reach the index once
 * open() has loaded the file again.
 */
#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/HistorySearchIndex.h"
#include "StorageTestSupport.h"

#include <functional>
#include <limits>
#include <random>
#include <string>

using namespace vimo;
using namespace vimo::test;

namespace {

class Queries : public StoreFixture {
protected:
    // Keeps the order of the list, so comparing titles checks the sorting as well as the matches.
    QList<QString> titles(const SearchQuery& q, int limit = 200) {
        QList<QString> out;
        for (const ClipItem& item : store->items(q, limit))
            out.append(item.title);
        return out;
    }
    // Bypasses the store, so the in-memory index is not told of the change.
    void exec(const QString& sql) {
        auto db = SqlConnection::open(dir() + QStringLiteral("/vimo.sqlite"));
        db->execute(sql);
    }
};

// Leaves the application and kind filters unset, so the text alone decides.
SearchQuery text(const QString& t) {
    return SearchQuery{t, {}, {}};
}

} // namespace

// "abc" is long enough for the trigram index and "a" is not, so both search routes meet an empty
// history.
TEST_F(Queries, AFreshHistoryFindsNothingWithoutErrors) {
    EXPECT_TRUE(store->items(text(QStringLiteral("abc")), 200).isEmpty());
    EXPECT_TRUE(store->items(text(QStringLiteral("a")), 200).isEmpty());
    EXPECT_TRUE(store->items(SearchQuery{}, 200).isEmpty());
    EXPECT_EQ(store->stats(), HistoryStats{});
}

TEST_F(Queries, ALimitBelowOneReturnsNothing) {
    insert(textClip(QStringLiteral("one")));
    EXPECT_TRUE(store->items(SearchQuery{}, 0).isEmpty());
    // SQLite takes a negative LIMIT as no limit at all, so -3 handed through unchecked would
    // return the whole history.
    EXPECT_TRUE(store->items(SearchQuery{}, -3).isEmpty());
}

// A trigram index needs at least three characters; shorter texts go through LIKE. Characters
// special to either syntax must be escaped: a bare % would match all nine texts instead of just
// "50% off". Length counts code points, not UTF-16 units: one emoji is two units but a single
// character and takes the short route, while three of them reach the index.
TEST_F(Queries, ShortTextsMatchLiterallyAndLongOnesThroughTheIndex) {
    double t = 100;
    for (const char* s : {"50% off", "500 items", "a_b", "axb", "say \"hi\" now", "caf\u00c9 au lait",
                          "\U0001F600\U0001F601\U0001F602 party", "Hello World", "back\\slash"})
        insert(textClip(QString::fromUtf8(s)), t++);
    struct Case {
        const char* query;
        QList<QString> expected; // newest first
    };
    const QList<Case> cases{
        {"%", {QStringLiteral("50% off")}},
        {"_", {QStringLiteral("a_b")}},
        {"a_b", {QStringLiteral("a_b")}},         // FTS: the underscore is a character like any other
        {"50%", {QStringLiteral("50% off")}},     // FTS
        {"\\", {QStringLiteral("back\\slash")}},  // LIKE with the escape character itself
        {"WO", {QStringLiteral("Hello World")}},  // ASCII case folding in LIKE
        {"wor", {QStringLiteral("Hello World")}}, // and in the trigram index
        {"\"hi\"", {QStringLiteral("say \"hi\" now")}},
        {"\"", {QStringLiteral("say \"hi\" now")}},
        {"\U0001F600\U0001F601\U0001F602", {QStringLiteral("\U0001F600\U0001F601\U0001F602 party")}},
        {"\U0001F601", {QStringLiteral("\U0001F600\U0001F601\U0001F602 party")}},
        {"  wor \n", {QStringLiteral("Hello World")}},
        {"zz", {}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        const SearchQuery q = text(QString::fromUtf8(c.query));
        // The literal list catches a mistake that both routes share; the comparison after it
        // covers whole items, not just titles.
        EXPECT_EQ(titles(q), c.expected) << c.query;
        EXPECT_EQ(store->items(q, 200), store->referenceItems(q, 200)) << c.query;
    }
}

TEST_F(Queries, FiltersOnApplicationAndKind) {
    NewClip mail = textClip(QStringLiteral("from mail"), QStringLiteral("Mail"));
    NewClip link = textClip(QStringLiteral("https://example.org"), QStringLiteral("Web Browser"));
    link.kind = ClipKind::link;
    NewClip pct = textClip(QStringLiteral("from percent"), QStringLiteral("100% App"));
    insert(mail, 1);
    insert(link, 2);
    insert(pct, 3);
    // The application filter is trimmed, ignores case and matches any part of the name, as
    // "browser" does in "Web Browser".
    EXPECT_EQ(titles(SearchQuery{QString(), QStringLiteral("  mail\t")}), QList<QString>{QStringLiteral("from mail")});
    // A filter that is blank after trimming counts as no filter, so the three clips come back.
    EXPECT_EQ(titles(SearchQuery{QString(), QStringLiteral("   ")}).size(), 3);
    EXPECT_EQ(titles(SearchQuery{QString(), QStringLiteral("browser")}),
              QList<QString>{QStringLiteral("https://example.org")});
    EXPECT_EQ(titles(SearchQuery{QString(), QStringLiteral("0%")}), QList<QString>{QStringLiteral("from percent")});
    EXPECT_TRUE(titles(SearchQuery{QString(), QStringLiteral("nobody")}).isEmpty());
    EXPECT_EQ(titles(SearchQuery{QString(), {}, ClipKind::link}),
              QList<QString>{QStringLiteral("https://example.org")});
    // The conditions combine: "from" alone fits two clips and the application leaves one; asking
    // for an image instead of a text leaves none.
    EXPECT_EQ(titles(SearchQuery{QStringLiteral("from"), QStringLiteral("mail"), ClipKind::text}),
              QList<QString>{QStringLiteral("from mail")});
    EXPECT_TRUE(titles(SearchQuery{QStringLiteral("from"), QStringLiteral("mail"), ClipKind::image}).isEmpty());
}

TEST_F(Queries, PinnedFirstInPinOrderThenNewestFirst) {
    const qint64 a = insert(textClip(QStringLiteral("a")), 1);
    const qint64 b = insert(textClip(QStringLiteral("b")), 2);
    insert(textClip(QStringLiteral("c")), 3);
    insert(textClip(QStringLiteral("d")), 3); // same time: the later insert first
    // b is pinned before a and so stands first. The unpinned c and d share time 3, and the tie
    // goes to the higher id.
    store->setPinned(true, b);
    store->setPinned(true, a);
    EXPECT_EQ(titles(SearchQuery{}),
              (QList<QString>{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("c")}));
}

TEST_F(Queries, ExpiredSecretsAreHiddenAndOfferNoFlavours) {
    NewClip gone = sensitiveClip(QStringLiteral("expired secret"));
    // Already expired when inserted. The other secret gets an hour, so the result does not depend
    // on how long the test runs.
    gone.expiresAt = Date::systemNow().adding(-1);
    NewClip live = sensitiveClip(QStringLiteral("live secret"));
    live.expiresAt = Date::systemNow().adding(3600);
    const qint64 g = insert(gone, 1);
    const qint64 l = insert(live, 2);
    const qint64 never = insert(textClip(QStringLiteral("never expires")), 3);
    QList<qint64> ids;
    for (const auto& item : store->items(SearchQuery{}, 10))
        ids.append(item.id);
    EXPECT_EQ(ids, (QList<qint64>{never, l}));
    // Expiry holds beyond the list: asking by id yields no flavours either, although the row still
    // exists.
    EXPECT_TRUE(store->representations(g).isEmpty());
    EXPECT_EQ(store->representations(l).value(0).data, QByteArray("live secret"));
    EXPECT_EQ(store->stats().itemCount, 3); // totals count every row
}

TEST_F(Queries, RowsWrittenFromOutsideDecodeTolerantly) {
    const qint64 id = insert(textClip(QStringLiteral("odd row")));
    exec(QStringLiteral("UPDATE item SET secret_kinds = 'not json', kind = 'hologram' WHERE id = %1").arg(id));
    const auto item = store->items(SearchQuery{}, 1).value(0);
    // An unknown kind reads as text and malformed JSON as an empty list, so one odd row does not
    // make the whole list fail.
    EXPECT_EQ(item.kind, ClipKind::text);
    EXPECT_TRUE(item.secretKinds.isEmpty());
    exec(QStringLiteral("UPDATE item SET secret_kinds = '[\"a\", 3]' WHERE id = %1").arg(id));
    // One element that is not a string discards the whole array; "a" is not salvaged.
    EXPECT_TRUE(store->items(SearchQuery{}, 1).value(0).secretKinds.isEmpty());
    // A pin flag other than 0 or 1 sorts as the database sorts it.
    const qint64 other = insert(textClip(QStringLiteral("odd pin")), 1'700'000'100.0);
    store->setPinned(true, other);
    // The value 2 sorts ahead of the 1 of the properly pinned item, so this row comes first. An
    // index that reduced the flag to true or false would lose that, and reopening makes it read
    // the stored value.
    exec(QStringLiteral("UPDATE item SET is_pinned = 2 WHERE id = %1").arg(id));
    open();
    EXPECT_EQ(store->items(SearchQuery{}, 10), store->referenceItems(SearchQuery{}, 10));
    EXPECT_EQ(store->items(SearchQuery{}, 10).value(0).id, id);
}

TEST_F(Queries, StatsAndAllowlist) {
    NewClip image = textClip(QStringLiteral("img"));
    image.kind = ClipKind::image;
    const qint64 i = insert(image, 1);
    insert(textClip(QStringLiteral("twelve bytes")), 2);
    store->setPinned(true, i);
    // The last figure sums the content bytes: 3 for "img" and 12 for "twelve bytes".
    EXPECT_EQ(store->stats(), (HistoryStats{2, 1, 1, 3 + 12}));
    EXPECT_FALSE(store->isAllowlisted(image.contentHash));
    // The clip was not sensitive to begin with; declaring it not secret still puts its hash on the
    // allowlist.
    store->markNotSecret(i);
    EXPECT_TRUE(store->isAllowlisted(image.contentHash));
    EXPECT_EQ(store->allowlistCount(), 1);
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    // Reports how many entries were removed. No item changes, so nothing is published.
    EXPECT_EQ(store->resetAllowlist(), 1);
    EXPECT_EQ(store->allowlistCount(), 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST(HistoryTitleLine, FirstNonEmptyTrimmedLineCutTo300Characters) {
    EXPECT_EQ(HistoryStore::titleLine(QStringLiteral("\n\n  hello world  \nsecond")), QStringLiteral("hello world"));
    // The no-break space is trimmed like an ordinary one, and U+2028 ends the line before the y.
    EXPECT_EQ(HistoryStore::titleLine(QStringLiteral("\r\n\t\u00a0x\u2028y")), QStringLiteral("x"));
    EXPECT_EQ(HistoryStore::titleLine(QStringLiteral("\u2029\u0085\u000b\u000cz")), QStringLiteral("z"));
    // Blank text gives an empty optional, which callers can tell from a title.
    EXPECT_FALSE(HistoryStore::titleLine(QStringLiteral(" \t\n \u3000")));
    EXPECT_FALSE(HistoryStore::titleLine(QString()));
    EXPECT_EQ(HistoryStore::titleLine(QString(400, QLatin1Char('a')))->size(), 300);
}

// The planned list must answer exactly what the one-statement query answers, on a history that has everything that
// can go wrong: old items copied again, pins, expired and live secrets, many applications, long texts, and queries
// rare and common, with every filter, on both the sorting and the walking path.
TEST_F(Queries, ThePlannedListEqualsTheOneStatementQuery) {
    // std::mt19937 yields the same sequence for a given seed on every platform, so a failure can
    // be repeated.
    std::mt19937 rng(42);
    const QStringList words{QStringLiteral("alpha"),      QStringLiteral("beta"),  QStringLiteral("gamma"),
                            QStringLiteral("the"),        QStringLiteral("then"),  QStringLiteral("other"),
                            QStringLiteral("50%"),        QStringLiteral("a_b"),   QStringLiteral("Caf\u00e9"),
                            QStringLiteral("\U0001F600"), QStringLiteral("zebra"), QStringLiteral("quote\"d")};
    const QStringList apps{QStringLiteral("Mail"), QStringLiteral("Mailbox"), QStringLiteral("Editor"),
                           QStringLiteral("Terminal"), QStringLiteral("100% Tool")};
    QList<NewClip> clips;
    double t = 1000;
    for (int n = 0; n < 420; ++n) {
        QString s;
        // Every 50th text has 400 words, the others 1 to 8. The number appended below keeps any
        // two generated texts from being equal.
        const int len = (n % 50 == 0) ? 400 : 1 + int(rng() % 8);
        for (int w = 0; w < len; ++w)
            s += words[rng() % words.size()] + QLatin1Char(' ');
        s += QString::number(n);
        NewClip c = n % 23 == 0 ? sensitiveClip(s) : textClip(s, apps[rng() % apps.size()]);
        // Even n expired an hour ago and odd n have an hour left: 0 is hidden, 23 is live. The
        // margins are wide because the compared queries run at slightly different moments.
        if (n % 23 == 0)
            c.expiresAt = Date::systemNow().adding(n % 2 ? 3600 : -3600);
        if (n % 31 == 0)
            c.sourceAppName.reset();
        c.kind = n % 5 == 0 ? ClipKind::link : (n % 7 == 0 ? ClipKind::image : ClipKind::text);
        clips.append(c);
        const qint64 id = insert(c, t);
        // After a multiple of 9 the time stands still, so items 9 and 10 share one and their order
        // has to be settled by id.
        t += (n % 9 == 0) ? 0 : 1; // equal times now and then
        // The copy gets a time half a step past that of the next insert, so old rows turn up among
        // new ones and id order stops matching time order.
        if (n % 13 == 0)
            store->upsert(clips[rng() % clips.size()], Date{t + 0.5}, 0.1); // an old item copied again
        if (n % 41 == 0)
            store->setPinned(true, id);
    }
    store->setOCRText(QStringLiteral("recognised alpha text"), 7 * 3);

    // 18 texts, 5 application values and 3 kinds make 270 queries. "mail" fits both Mail and
    // Mailbox, "%" fits just "100% Tool", and the text ending in a space is left with two
    // characters once trimmed.
    QList<SearchQuery> queries;
    const QStringList texts{QString(),
                            QStringLiteral("a"),
                            QStringLiteral("e"),
                            QStringLiteral("th"),
                            QStringLiteral("%"),
                            QStringLiteral("_"),
                            QStringLiteral("\U0001F600"),
                            QStringLiteral("the"),
                            QStringLiteral("alpha"),
                            QStringLiteral("beta gamma"),
                            QStringLiteral("50%"),
                            QStringLiteral("a_b"),
                            QStringLiteral("caf\u00e9"),
                            QStringLiteral("zebra the"),
                            QStringLiteral("d\" "),
                            QStringLiteral("xyz"),
                            QStringLiteral("recognised"),
                            QStringLiteral("a 3")};
    const QList<std::optional<QString>> appFilters{std::nullopt, QStringLiteral("mail"), QStringLiteral("Terminal"),
                                                   QStringLiteral("%"), QStringLiteral("nobody")};
    const QList<std::optional<ClipKind>> kinds{std::nullopt, ClipKind::text, ClipKind::link};
    for (const QString& tx : texts)
        for (const auto& app : appFilters)
            for (const auto& kind : kinds)
                queries.append(SearchQuery{tx, app, kind});

    // The in-memory index (what items() uses once loaded), and the SQL plan it falls back on, forced down each of
    // its paths.
    ASSERT_TRUE(store->searchIndexReady());
    auto own = SqlConnection::open(dir() + QStringLiteral("/vimo.sqlite"));
    // SQLite keeps custom functions per connection, so what the store registered on its own does
    // not help here. This has to come before run().
    HistorySearch::registerFunctions(*own);
    for (int limit : {1, 7, 200}) {
        for (const SearchQuery& q : queries) {
            const auto expected = store->referenceItems(q, limit);
            const auto describe = [&](const char* path) {
                return "text '" + q.text.toStdString() + "' app '" + q.app.value_or(QString()).toStdString() +
                       "' kind " + (q.kind ? rawValue(*q.kind).toStdString() : "-") + " limit " +
                       std::to_string(limit) + " via " + path;
            };
            // The probe limit may steer how the index looks for matches, but the answer must not
            // depend on it. It stays set in the store until the next round replaces it.
            for (int probe : {0, 3, HistorySearchIndex::kFullTextProbe}) {
                store->setFullTextProbeLimit(probe);
                ASSERT_EQ(store->items(q, limit), expected) << describe("index") << " probe " << probe;
            }
            // 0 and 1 << 30 push the plan to either extreme, with 3 in between. Three limits, 270
            // queries and six runs make 4860 comparisons, so ASSERT stops at the first mismatch
            // instead of flooding the output.
            for (int directLimit : {0, 3, 1 << 30})
                ASSERT_EQ(HistorySearch::run(*own, q, limit, Date::systemNow(), directLimit), expected)
                    << describe("SQL plan") << " direct " << directLimit;
        }
    }
}

// Every kind of write reaches the index; after each one, and after reopening (the index then loads from the file),
// the list answers what the one-statement query answers.
TEST_F(Queries, TheIndexFollowsEveryWrite) {
    // Position n holds the id of item n, which is how the steps below address their rows.
    std::vector<qint64> ids;
    for (int n = 0; n < 40; ++n) {
        // Text, application and kind repeat every 3, 2 and 4 items, so the filters cut across one
        // another.
        NewClip c = textClip(
            QStringLiteral("item %1 %2").arg(n).arg(n % 3 ? QStringLiteral("alpha beta") : QStringLiteral("gamma")),
            n % 2 ? QStringLiteral("Mail") : QStringLiteral("Editor"));
        c.kind = n % 4 ? ClipKind::text : ClipKind::link;
        ids.push_back(insert(c, 1000 + n));
    }
    const QList<SearchQuery> queries{SearchQuery{},
                                     text(QStringLiteral("alpha")),
                                     text(QStringLiteral("gam")),
                                     text(QStringLiteral("g")),
                                     text(QStringLiteral("zz")),
                                     text(QStringLiteral("secret words")),
                                     text(QStringLiteral("seen in an image")),
                                     SearchQuery{QStringLiteral("item 1"), QStringLiteral("mail"), ClipKind::text},
                                     SearchQuery{QString(), {}, ClipKind::link}};
    // A named write. The steps run in order on the same store and build on each other: "marked not
    // secret", for one, undoes the step before it.
    struct Step {
        const char* what;
        std::function<void()> write;
    };
    // The first step repeats the text of item 3 at time 5000 and from Editor instead of Mail, so
    // both its place and its application are at stake. The retention step has no age limit and the
    // largest possible byte limit, which leaves the count of 25 to decide.
    const QList<Step> steps{
        {"an old item copied again",
         [&] { store->upsert(textClip(QStringLiteral("item 3 gamma"), QStringLiteral("Editor")), Date{5000}, 1.0); }},
        {"pin", [&] { store->setPinned(true, ids[7]); }},
        {"pin another", [&] { store->setPinned(true, ids[2]); }},
        {"unpin", [&] { store->setPinned(false, ids[7]); }},
        {"delete",
         [&] {
             store->deleteItems({ids[10], ids[11], ids[12]});
         }},
        {"a new secret",
         [&] {
             NewClip c = sensitiveClip(QStringLiteral("secret words"));
             c.expiresAt = Date::systemNow().adding(3600);
             store->upsert(c, Date{6000}, 1.0);
         }},
        {"marked sensitive", [&] { store->markSensitive(ids[20], {QStringLiteral("token")}, std::nullopt); }},
        {"marked not secret", [&] { store->markNotSecret(ids[20]); }},
        {"recognised text", [&] { store->setOCRText(QStringLiteral("seen in an image"), ids[30]); }},
        {"expired and purged",
         [&] {
             // The expiry is set 10 seconds in the past, so the purge on the next line has a row
             // to remove.
             store->markSensitive(ids[31], {QStringLiteral("token")}, Date::systemNow().adding(-10));
             store->purgeExpired(Date::systemNow());
         }},
        {"retention",
         [&] { store->enforceRetention(25, std::nullopt, std::numeric_limits<qint64>::max(), Date{7000}); }},
        {"clear unpinned", [&] { store->clearUnpinned(); }},
        {"after clearing", [&] { insert(textClip(QStringLiteral("fresh alpha")), 8000); }},
        {"reopened", [&] { open(); }},
    };
    // Comparing after each step, not once at the end, names the write that first put the index out
    // of step and keeps a later write from covering it up.
    for (const Step& step : steps) {
        step.write();
        for (const SearchQuery& q : queries)
            ASSERT_EQ(store->items(q, 200), store->referenceItems(q, 200))
                << "after " << step.what << ", query '" << q.text.toStdString() << "'";
    }
}

// Case: the full-text side folds as the trigram index does (beyond ASCII too), the short LIKE side folds ASCII only;
// text that is not clean UTF-8 is left to SQLite's own operators.
TEST_F(Queries, FoldingAndBrokenTextMatchAsTheDatabaseDoes) {
    double t = 1;
    for (const char* s : {"ÉCOLE du soir", "école du matin", "Kelvin scale", "kelvin lower", "İstanbul",
                          "STRASSE und Straße", "Σοφία σοφ"})
        insert(textClip(QString::fromUtf8(s)), t++);
    const qint64 broken = insert(textClip(QStringLiteral("placeholder")), t++);
    // The cast changes the type and leaves the bytes as they are, so the column ends up with text
    // that is not valid UTF-8.
    exec(QStringLiteral("UPDATE item SET search_text = CAST(x'6162c3286364ff6566' || x'20656c76696e' AS TEXT) "
                        "WHERE id = %1")
             .arg(broken));
    open(); // written behind the store's back: the index learns it from the file
    for (const char* q : {"éco", "ÉCO", "é", "É", "kel", "KEL", "k", "K", "ist", "İ", "stra", "ße", "σοφ", "Σ", "ab",
                          "cd", "elv", "ef", "ÿ"}) {
        const SearchQuery query = text(QString::fromUtf8(q));
        EXPECT_EQ(store->items(query, 200), store->referenceItems(query, 200)) << q;
    }
    // "éco" has three characters and goes to the index, which finds both spellings of école. A
    // lone "é" goes to LIKE, which folds ASCII only and so misses the text that starts with É.
    EXPECT_EQ(titles(text(QString::fromUtf8("éco"))).size(), 2) << "the trigram index folds É to é";
    EXPECT_EQ(titles(text(QString::fromUtf8("é"))).size(), 1) << "LIKE does not";
}
