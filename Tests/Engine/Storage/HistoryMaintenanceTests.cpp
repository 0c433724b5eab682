/*
 * Exercises the store's maintenance writes: deleting, pinning, retention, expiry, sealing and
 * unsealing secrets, recognised text, and the lifetime of payload files. The tests act through the
 * store, then look at the result from the list it returns, from rows read over a second connection
 * to the same database file, and from the payload files on disk. Signal spies count didChange,
 * because a call that changes no row is expected to stay silent. Spies are created after the setup
 * writes, so their counts cover just the steps under test.
 */
#include "Engine/Storage/Sql/DatabaseError.h"
#include "StorageTestSupport.h"

using namespace vimo;
using namespace vimo::test;

namespace {

class Maintenance : public StoreFixture {
protected:
    // Opens its own connection to the file, so it sees what the store has committed, not what it
    // holds in memory. Gives column 0 of the first row, or -1 when there is no row, which keeps a
    // missing row apart from a count of 0.
    qint64 count(const QString& sql) {
        auto db = SqlConnection::open(dir() + QStringLiteral("/vimo.sqlite"));
        auto st = db->prepare(sql);
        return st.step() ? st.int64(0) : -1;
    }
    void exec(const QString& sql) {
        auto db = SqlConnection::open(dir() + QStringLiteral("/vimo.sqlite"));
        db->execute(sql);
    }
    // Searches the list query's result, so an id hidden from the list counts as missing.
    // ADD_FAILURE fails the test but lets it run on with a default item.
    ClipItem item(qint64 id) {
        for (const ClipItem& i : store->items(SearchQuery{}, 1000))
            if (i.id == id)
                return i;
        ADD_FAILURE() << "no item " << id;
        return {};
    }
    // Sorted by id, because the list's own order depends on pins and times; an expected list must
    // be sorted too.
    QList<qint64> ids() {
        QList<qint64> out;
        for (const ClipItem& i : store->items(SearchQuery{}, 1000))
            out.append(i.id);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Two flavours: the text, and a 300000-byte payload large enough to be kept as a file under
    // Blobs. Equal fill characters give equal payloads.
    NewClip bigClip(const QString& name, char fill) {
        NewClip c = textClip(name);
        c.representations.append(ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, fill), 1});
        return c;
    }
};

} // namespace

TEST_F(Maintenance, DeletingRemovesFlavoursAndIndexEntriesAndPublishesOnlyWhenSomethingWent) {
    const qint64 a = insert(textClip(QStringLiteral("alpha text")), 1);
    const qint64 b = insert(textClip(QStringLiteral("beta text")), 2);
    store->setPinned(true, b);
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    // An empty list and a list of unknown ids both remove nothing, so neither may publish.
    store->deleteItems({});
    store->deleteItems({999, 1000});
    EXPECT_EQ(changes.count(), 0);
    QList<qint64> many;
    // 1200 unknown ids stand ahead of the two real ones. However the store works through such a
    // long list, it must reach the end and publish once.
    for (qint64 i = 10000; i < 11200; ++i)
        many.append(i);
    many.append(a);
    many.append(b); // pinned items go too
    store->deleteItems(many);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(store->items(SearchQuery{}, 10).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM representation")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM item_fts WHERE item_fts MATCH 'text'")), 0);
}

TEST_F(Maintenance, ClearUnpinnedSparesPins) {
    const qint64 a = insert(textClip(QStringLiteral("a")), 1);
    insert(textClip(QStringLiteral("b")), 2);
    insert(textClip(QStringLiteral("c")), 3);
    store->setPinned(true, a);
    EXPECT_EQ(store->clearUnpinned(), 2);
    EXPECT_EQ(ids(), QList<qint64>{a});
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    EXPECT_EQ(store->clearUnpinned(), 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(Maintenance, PinOrdersGrowAndAreNeverReused) {
    const qint64 a = insert(textClip(QStringLiteral("a")), 1);
    const qint64 b = insert(textClip(QStringLiteral("b")), 2);
    const qint64 c = insert(textClip(QStringLiteral("c")), 3);
    store->setPinned(true, a);
    store->setPinned(true, b);
    store->setPinned(false, a);
    // b holds order 1 and c gets 2, not the place a gave up; reusing that place would put c ahead
    // of b.
    store->setPinned(true, c);
    EXPECT_EQ(item(b).pinOrder, 1);
    EXPECT_EQ(item(c).pinOrder, 2);
    EXPECT_FALSE(item(a).pinOrder);
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    store->setPinned(true, c);
    store->setPinned(false, a);
    store->setPinned(true, 4242);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(Maintenance, RetentionLimits) {
    // The count limit applies to unpinned items: with maxItems 2, items 3 and 4 stay beside the
    // three pins. The byte limit counts pins as well: eight items hold 80 bytes, and getting down
    // to 50 costs the three oldest unpinned ones. With a limit of 20 the pins alone hold 30, so
    // the unpinned items go and the pins still stay.
    struct Case {
        const char* name;
        qint64 maxItems;
        std::optional<double> maxAge;
        qint64 maxBytes;
        QList<int> survivors; // indexes into the eight items below
    };
    // Items 0..4 unpinned (0 oldest; 1 and 2 share a time), 5..7 pinned; every item has 10 bytes.
    const QList<Case> cases{
        {"count", 2, std::nullopt, 1 << 30, {3, 4, 5, 6, 7}},
        {"equal times go by lower id first", 3, std::nullopt, 1 << 30, {2, 3, 4, 5, 6, 7}},
        {"age cutoff itself stays", 100, 2.0, 1 << 30, {1, 2, 3, 4, 5, 6, 7}},
        {"bytes below the pins", 100, std::nullopt, 20, {5, 6, 7}},
        {"bytes", 100, std::nullopt, 50, {3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // Empties the store between cases. clearUnpinned spares pins, so the survivors are
        // unpinned and a second pass removes them.
        store->clearUnpinned();
        for (qint64 id : ids())
            store->setPinned(false, id);
        store->clearUnpinned();
        // With maxItems 3, one of the two items at time 11 has to go: item 1, whose id is lower.
        // The pinned items have the oldest times, so they would go first if pins were not spared.
        const double times[] = {10, 11, 11, 12, 13, 1, 2, 3};
        QList<qint64> made;
        for (int i = 0; i < 8; ++i) {
            NewClip clip = textClip(QStringLiteral("item-%1-%2").arg(i).arg(QLatin1String(c.name)));
            clip.representations = {ClipRepresentation{QStringLiteral("public.png"), QByteArray(10, 'x'), 1}};
            made.append(insert(clip, times[i]));
        }
        for (int i = 5; i < 8; ++i)
            store->setPinned(true, made[i]);
        // Age: now 13, max age 2 -> cutoff 11; items at 11 stay, the one at 10 goes.
        store->enforceRetention(c.maxItems, c.maxAge, c.maxBytes, Date{13.0});
        QList<qint64> expected;
        for (int i : c.survivors)
            expected.append(made[i]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids(), expected) << c.name;
    }
}

TEST_F(Maintenance, PurgeAndNextExpiry) {
    NewClip soon = sensitiveClip(QStringLiteral("soon"));
    soon.expiresAt = Date::systemNow().adding(100);
    NewClip later = sensitiveClip(QStringLiteral("later"));
    later.expiresAt = Date::systemNow().adding(200);
    const qint64 s = insert(soon);
    insert(later);
    insert(textClip(QStringLiteral("plain")));
    EXPECT_EQ(store->nextExpiry(), soon.expiresAt);
    // The expiry time itself already counts as expired, so purging at exactly that moment removes
    // the item and leaves the later one.
    EXPECT_EQ(store->purgeExpired(*soon.expiresAt), 1);
    // The expiry is still ahead of the real clock, so the list would show the item had its row not
    // been deleted.
    EXPECT_EQ(ids().contains(s), false);
    EXPECT_EQ(store->nextExpiry(), later.expiresAt);
    EXPECT_EQ(store->purgeExpired(Date::systemNow()), 0);
}

TEST_F(Maintenance, MarkingSensitiveSealsMasksAndForgetsTheText) {
    NewClip clip = bigClip(QStringLiteral("my secret phrase"), 's');
    const qint64 id = insert(clip);
    const QStringList before = blobFiles();
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    store->markSensitive(id, {QStringLiteral("manual")}, std::nullopt);
    EXPECT_EQ(changes.count(), 1);
    const ClipItem marked = item(id);
    EXPECT_TRUE(marked.isSensitive);
    // Of 16 characters the first 4 stay readable.
    EXPECT_EQ(marked.title, QStringLiteral("my s\u2022\u2022\u2022\u2022"));
    EXPECT_EQ(marked.secretKinds, QList<QString>{QStringLiteral("manual")});
    // The clear text must leave the search column and both flavours must be sealed, or the phrase
    // could still be read from the database file.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM item WHERE search_text IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM representation WHERE storage LIKE 'encrypted_%'")), 2);
    EXPECT_TRUE(store->items(SearchQuery{QStringLiteral("phrase")}, 10).isEmpty());
    // The clear blob went after the commit; the sealed one replaced it.
    EXPECT_EQ(blobFiles().size(), 1);
    EXPECT_NE(blobFiles(), before);
    // Reading opens the seals and gives back the original bytes, with the image ahead of the text,
    // the reverse of the clip's own order.
    EXPECT_EQ(store->representations(id),
              (QList<ClipRepresentation>{clip.representations[1], clip.representations[0]}));

    // Already sensitive: only kinds and expiry, and it still publishes.
    const Date expiry = Date::systemNow().adding(60);
    store->markSensitive(id, {QStringLiteral("jwt")}, expiry);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(item(id).title, marked.title);
    EXPECT_EQ(item(id).expiresAt, expiry);
    store->markSensitive(4242, {}, std::nullopt);
    EXPECT_EQ(changes.count(), 2);
}

// The visible part fits a quarter of the length, rounded down and capped at 4: 3 characters show
// none, 8 show 2, and 40 show 4 instead of 10. The number of bullets is the same in these cases,
// so the mask does not tell the length.
TEST_F(Maintenance, MaskedTitles) {
    EXPECT_EQ(HistoryStore::maskedTitle(QStringLiteral("abc")), QStringLiteral("\u2022\u2022\u2022\u2022"));
    EXPECT_EQ(HistoryStore::maskedTitle(QStringLiteral("abcdefgh")), QStringLiteral("ab\u2022\u2022\u2022\u2022"));
    EXPECT_EQ(HistoryStore::maskedTitle(QString(40, QLatin1Char('x'))), QStringLiteral("xxxx\u2022\u2022\u2022\u2022"));
}

TEST_F(Maintenance, AVaultFailureLeavesTheItemAsItWas) {
    const qint64 id = insert(bigClip(QStringLiteral("clear"), 'c'));
    // Set after the insert, so the failure strikes inside markSensitive. A half-done change would
    // show as a sensitive item, a lost flavour or a signal.
    vault.failSeal = true;
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    EXPECT_THROW(store->markSensitive(id, {QStringLiteral("manual")}, std::nullopt), VaultError);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(item(id).isSensitive);
    EXPECT_EQ(store->representations(id).size(), 2);
}

TEST_F(Maintenance, MarkingNotSecretRestoresTextTitlesButKeepsImageMasks) {
    NewClip text = sensitiveClip(QStringLiteral("\n  first line  \nsecond"));
    NewClip image = sensitiveClip(QStringLiteral("image bytes"));
    image.kind = ClipKind::image;
    image.representations = {ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, 'i'), 1}};
    const qint64 t = insert(text, 1);
    const qint64 i = insert(image, 2);
    // The text's title is worked out anew from the unsealed content: its first non-empty line,
    // trimmed. The image has no text to derive a title from and keeps the one it had.
    store->markNotSecret(t);
    store->markNotSecret(i);
    const ClipItem clearText = item(t);
    EXPECT_FALSE(clearText.isSensitive);
    EXPECT_EQ(clearText.title, QStringLiteral("first line"));
    EXPECT_TRUE(clearText.secretKinds.isEmpty());
    EXPECT_EQ(store->items(SearchQuery{QStringLiteral("second")}, 10).value(0).id, t);
    EXPECT_EQ(item(i).title, image.title);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM representation WHERE storage LIKE 'encrypted_%'")), 0);
    EXPECT_EQ(store->representations(i).value(0).data, QByteArray(300000, 'i'));
    // The one file is the image's clear payload; a second would be a sealed copy left behind.
    EXPECT_EQ(blobFiles().size(), 1);
    EXPECT_TRUE(store->isAllowlisted(text.contentHash));
    EXPECT_EQ(store->imagesNeedingOCR(10).value(0).id, i);
}

TEST_F(Maintenance, RecognisedText) {
    NewClip a = textClip(QStringLiteral("img a"));
    a.kind = ClipKind::image;
    NewClip b = textClip(QStringLiteral("img b"));
    b.kind = ClipKind::image;
    NewClip s = sensitiveClip(QStringLiteral("img s"));
    s.kind = ClipKind::image;
    const qint64 ia = insert(a, 1);
    const qint64 ib = insert(b, 2);
    const qint64 is = insert(s, 3);
    insert(textClip(QStringLiteral("text")), 4);
    QList<qint64> ocr;
    for (const auto& item : store->imagesNeedingOCR(10))
        ocr.append(item.id);
    EXPECT_EQ(ocr, (QList<qint64>{ib, ia}));
    EXPECT_TRUE(store->imagesNeedingOCR(0).isEmpty());

    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    // The text is cut to 65536 characters, so the tail is lost. The empty result is stored as
    // non-NULL, which takes image b out of the queue instead of offering it again. The sensitive
    // image ignores the call, so three calls give two signals.
    store->setOCRText(QString(100000, QLatin1Char('w')) + QStringLiteral("tail"), ia);
    store->setOCRText(QString(), ib);
    store->setOCRText(QStringLiteral("never"), is);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT length(ocr_text) FROM item WHERE id = %1").arg(ia)), 65536);
    EXPECT_EQ(count(QStringLiteral("SELECT ocr_text IS NOT NULL AND ocr_text = '' FROM item WHERE id = %1").arg(ib)),
              1);
    EXPECT_TRUE(store->imagesNeedingOCR(10).isEmpty());
    EXPECT_EQ(store->items(SearchQuery{QStringLiteral("www")}, 10).value(0).id, ia);
}

TEST_F(Maintenance, SharedBlobsGoWithTheirLastReference) {
    const qint64 a = insert(bigClip(QStringLiteral("first"), 'z'));
    const qint64 b = insert(bigClip(QStringLiteral("second"), 'z'));
    EXPECT_EQ(blobFiles().size(), 1);
    store->deleteItems({a});
    EXPECT_EQ(blobFiles().size(), 1);
    // A flavour whose file is gone would be skipped, so a count of 2 shows that the shared file is
    // still readable.
    EXPECT_EQ(store->representations(b).size(), 2);
    store->deleteItems({b});
    EXPECT_TRUE(blobFiles().isEmpty());
}

TEST_F(Maintenance, MissingBlobsAreSkippedAndDamagedSealedPayloadsThrow) {
    const qint64 big = insert(bigClip(QStringLiteral("big"), 'q'));
    QFile::remove(dir() + QStringLiteral("/Blobs/") + blobFiles().value(0));
    const auto reps = store->representations(big);
    ASSERT_EQ(reps.size(), 1);
    EXPECT_EQ(reps[0].uti, QStringLiteral("public.utf8-plain-text"));

    const qint64 s = insert(sensitiveClip(QStringLiteral("sealed")));
    // Replaces byte 14 and keeps the length. The || operator yields text in SQLite, so the cast
    // turns the value back into a blob. Unlike a missing file, a sealed payload that does not open
    // throws, so damage is not mistaken for absence.
    exec(QStringLiteral("UPDATE representation SET data = CAST(substr(data, 1, 13) || X'FF' || substr(data, 15) AS "
                        "BLOB) WHERE item_id = %1")
             .arg(s));
    EXPECT_THROW(store->representations(s), VaultError);
}
