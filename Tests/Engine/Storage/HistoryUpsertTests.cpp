/*
 * Drives HistoryStore::upsert through inserts, echoes and bumps, and checks both what it returns
 * and what it leaves on disk. Clips are built by textClip or sensitiveClip, sent through upsert or
 * the fixture's insert, and then read back through the store or through a second SQLite connection
 * to the same file. That second connection shows the raw columns, such as the storage form of a
 * payload or a null search text. A repeat finds its stored item by content hash, so a test that
 * wants two items from the same payload has to give them two hashes.
 */
#include "Engine/Storage/Sql/DatabaseError.h"
#include "StorageTestSupport.h"

#include <QRegularExpression>

using namespace vimo;
using namespace vimo::test;

namespace {

// One representation row as it is stored, before any decoding. dataSize is the length of the data
// column, or -1 when that column is null; byteSize is the recorded plain size. The two differ for
// a sealed payload, for instance 262172 against 262144.
struct RepRow {
    QString storage;
    qint64 dataSize;
    std::optional<QString> blobPath;
    qint64 byteSize;
};

// Uses a connection of its own, so it sees only what the store has committed. Ordering by id lets
// the tests address rows in the order in which the clips and their representations were inserted.
QList<RepRow> repRows(const QString& dbPath) {
    QList<RepRow> rows;
    auto db = SqlConnection::open(dbPath);
    auto st = db->prepare(
        QStringLiteral("SELECT storage, length(data) AS n, blob_path, byte_size FROM representation ORDER BY id"));
    // SQLite's length() of a null is null; -1 keeps that case apart from an empty payload, whose
    // length is 0.
    while (st.step())
        rows.append({st.text("storage"), st.isNull("n") ? -1 : st.int64("n"), st.optionalText("blob_path"),
                     st.int64("byte_size")});
    return rows;
}

QVariant itemColumn(const QString& dbPath, qint64 id, const char* column) {
    auto db = SqlConnection::open(dbPath);
    // A column name cannot be a bound parameter, so it is pasted into the SQL text; pass literals
    // from the test code only.
    auto st = db->prepare(QStringLiteral("SELECT %1 FROM item WHERE id = ?").arg(QLatin1String(column)));
    st.bind(1, id);
    // A missing row and a null column both give an invalid QVariant, so a test that expects an
    // invalid result must know that the row exists.
    if (!st.step() || st.isNull(0))
        return {};
    return st.text(0);
}

class Upsert : public StoreFixture {
protected:
    QString dbPath() const { return dir() + QStringLiteral("/vimo.sqlite"); }
};

} // namespace

// With a window of 2 seconds, the copy at 101 is 1 second old and counts as an echo: the count
// rises to 2 but the date stays at 100. The copy at 103.5 is outside the window, whether measured
// from 100 or from the echo, so it moves the date.
TEST_F(Upsert, SameTextWithinTheWindowIsAnEchoAndLaterABump) {
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    const NewClip clip = textClip(QStringLiteral("hello"));
    const auto first = store->upsert(clip, Date{100.0}, 2.0);
    EXPECT_EQ(first.kind, UpsertOutcome::Kind::inserted);
    const auto echo = store->upsert(clip, Date{101.0}, 2.0);
    EXPECT_EQ(echo.kind, UpsertOutcome::Kind::echo);
    EXPECT_EQ(echo.item.copyCount, 2);
    EXPECT_EQ(echo.item.lastCopiedAt, Date{100.0});
    // One signal for the insert and none for the echo, although the echo did change the copy
    // count.
    EXPECT_EQ(changes.count(), 1);
    const auto bump = store->upsert(clip, Date{103.5}, 2.0);
    EXPECT_EQ(bump.kind, UpsertOutcome::Kind::bumped);
    EXPECT_EQ(bump.item.copyCount, 3);
    EXPECT_EQ(bump.item.lastCopiedAt, Date{103.5});
    EXPECT_EQ(bump.item.firstCopiedAt, Date{100.0});
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(Upsert, AClockSetBackMakesARepeatABumpNotAnEcho) {
    const NewClip clip = textClip(QStringLiteral("hello"));
    store->upsert(clip, Date{1000.0}, 5.0);
    // The age is 400 - 1000 = -600, which is below the window of 5, so a plain "age less than
    // window" test would wrongly call this an echo. The bump moves lastCopiedAt backwards.
    const auto back = store->upsert(clip, Date{400.0}, 5.0);
    EXPECT_EQ(back.kind, UpsertOutcome::Kind::bumped);
    EXPECT_EQ(back.item.lastCopiedAt, Date{400.0});
    // With a zero window only the very same instant is an echo.
    EXPECT_EQ(store->upsert(clip, Date{400.0}, 0).kind, UpsertOutcome::Kind::echo);
    EXPECT_EQ(store->upsert(clip, Date{400.001}, 0).kind, UpsertOutcome::Kind::bumped);
}

TEST_F(Upsert, ABumpMergesTheSourceAndKeepsTitleAndKind) {
    NewClip clip = textClip(QStringLiteral("hello"), QStringLiteral("Mail"));
    store->upsert(clip, Date{100.0}, 1.0);
    // The content hash is copied along, so this still reaches the same item although title, kind
    // and source differ.
    NewClip anonymous = clip;
    anonymous.sourceBundleID.reset();
    anonymous.sourceAppName.reset();
    anonymous.title = QStringLiteral("other title");
    anonymous.kind = ClipKind::link;
    auto item = store->upsert(anonymous, Date{200.0}, 1.0).item;
    // A repeat without a source does not erase the known one; a repeat that has a source, as
    // below, replaces it.
    EXPECT_EQ(item.sourceAppName, QStringLiteral("Mail"));
    EXPECT_EQ(item.title, QStringLiteral("hello"));
    EXPECT_EQ(item.kind, ClipKind::text);
    // textClip hashes the text alone, so another app name does not make another item.
    NewClip browser = textClip(QStringLiteral("hello"), QStringLiteral("Browser"));
    item = store->upsert(browser, Date{300.0}, 1.0).item;
    EXPECT_EQ(item.sourceAppName, QStringLiteral("Browser"));
    EXPECT_EQ(item.sourceBundleID, QStringLiteral("org.example.browser"));
}

TEST_F(Upsert, ARepeatThatIsNowSensitiveSealsTheStoredClearItem) {
    const QString secret = QStringLiteral("hunter2-correct-horse-battery");
    const qint64 id = store->upsert(textClip(secret), Date{100.0}, 1.0).item.id;
    // sensitiveClip keeps the hash of the plain text, so the repeat lands on the clear row, which
    // has to be converted in place: same id, masked title, null search text and sealed payload.
    NewClip now = sensitiveClip(secret);
    const Date expiry = Date::systemNow().adding(3600);
    now.expiresAt = expiry;
    const auto outcome = store->upsert(now, Date{200.0}, 1.0);
    EXPECT_EQ(outcome.kind, UpsertOutcome::Kind::bumped);
    EXPECT_EQ(outcome.item.id, id);
    EXPECT_TRUE(outcome.item.isSensitive);
    EXPECT_EQ(outcome.item.title, HistoryStore::maskedTitle(secret));
    EXPECT_EQ(outcome.item.secretKinds, QList<QString>{QStringLiteral("password")});
    EXPECT_EQ(outcome.item.expiresAt, expiry);
    EXPECT_FALSE(itemColumn(dbPath(), id, "search_text").isValid());
    const auto rows = repRows(dbPath());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].storage, QStringLiteral("encrypted_inline"));
    // The 29 plain bytes plus the vault's overhead: the sealed form has replaced the clear data in
    // the same single row.
    EXPECT_EQ(rows[0].dataSize, secret.toUtf8().size() + FakeVault::overhead);
    EXPECT_EQ(store->representations(id).value(0).data, secret.toUtf8());
    // The clear text is gone from the search: the title is masked and the search text empty.
    EXPECT_TRUE(store->items(SearchQuery{QStringLiteral("horse")}, 10).isEmpty());
}

TEST_F(Upsert, BumpExpiryRulesForSensitiveItems) {
    NewClip first = sensitiveClip(QStringLiteral("s3cret-value"));
    first.expiresAt = Date{1000.0};
    const qint64 id = store->upsert(first, Date{100.0}, 1.0).item.id;
    NewClip later = first;
    later.expiresAt = Date{2000.0};
    // A later expiry extends the stored one, here from 1000 to 2000. A repeat with no expiry keeps
    // 2000; it does not make the item permanent.
    EXPECT_EQ(store->upsert(later, Date{200.0}, 1.0).item.expiresAt, Date{2000.0});
    later.expiresAt.reset();
    EXPECT_EQ(store->upsert(later, Date{300.0}, 1.0).item.expiresAt, Date{2000.0});
    // A clear repeat of a sensitive item leaves it sensitive with its expiry.
    NewClip clear = textClip(QStringLiteral("s3cret-value"));
    const auto item = store->upsert(clear, Date{400.0}, 1.0).item;
    EXPECT_EQ(item.id, id);
    EXPECT_TRUE(item.isSensitive);
    EXPECT_EQ(item.expiresAt, Date{2000.0});
}

TEST_F(Upsert, InsertColumnsFollowSensitivity) {
    NewClip sensitive = sensitiveClip(QStringLiteral("pw"));
    // sensitiveClip leaves the search text unset, so it is filled in here to show that the store
    // drops it by itself.
    sensitive.searchText = QStringLiteral("should not be stored");
    sensitive.secretKinds = {QStringLiteral("jwt"), QStringLiteral("concealed")};
    sensitive.expiresAt = Date{99.0};
    const qint64 a = insert(sensitive);
    EXPECT_FALSE(itemColumn(dbPath(), a, "search_text").isValid());
    EXPECT_EQ(itemColumn(dbPath(), a, "secret_kinds").toString(), QStringLiteral("[\"jwt\",\"concealed\"]"));

    NewClip clear = textClip(QStringLiteral("plain"));
    // The reverse case: secret kinds and expiry given with a clear clip are not stored, and the
    // column holds an empty JSON array, not null.
    clear.secretKinds = {QStringLiteral("jwt")};
    clear.expiresAt = Date{99.0};
    const auto item = store->upsert(clear, Date{1.0}, 1.0).item;
    EXPECT_EQ(itemColumn(dbPath(), item.id, "secret_kinds").toString(), QStringLiteral("[]"));
    EXPECT_FALSE(item.expiresAt);
    EXPECT_EQ(item.totalBytes, 5);

    NewClip empty = textClip(QStringLiteral("no flavours"));
    // A clip without representations is still accepted as an item, with a total of 0 bytes.
    empty.representations.clear();
    const auto bare = store->upsert(empty, Date{1.0}, 1.0).item;
    EXPECT_EQ(bare.totalBytes, 0);
    EXPECT_TRUE(store->representations(bare.id).isEmpty());
}

TEST_F(Upsert, LongSearchTextIsCutToItsFirst65536Characters) {
    QString text(70000, QLatin1Char('a'));
    // Surrogate pairs count as one character each.
    text.replace(0, 2, QStringLiteral("\U0001F600"));
    const qint64 id = insert(textClip(text));
    const QString stored = itemColumn(dbPath(), id, "search_text").toString();
    // size() counts UTF-16 units. The emoji takes two units but is one character, so 65536
    // characters are the emoji and 65535 letters: 2 + 65535 = 65537 units.
    EXPECT_EQ(stored.size(), 65537);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("\U0001F600")));
}

TEST_F(Upsert, PayloadsAbove256KiBGoToBlobFilesAndTheLimitItselfStaysInline) {
    NewClip clip = textClip(QStringLiteral("image"));
    clip.kind = ClipKind::image;
    // 256 KiB is 262144 bytes, so the first payload sits exactly on the limit and the second is
    // one byte over it.
    clip.representations = {ClipRepresentation{QStringLiteral("public.png"), QByteArray(262144, 'p'), 1},
                            ClipRepresentation{QStringLiteral("public.tiff"), QByteArray(262145, 't'), 2}};
    const qint64 id = insert(clip);
    const auto rows = repRows(dbPath());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].storage, QStringLiteral("inline"));
    EXPECT_EQ(rows[0].dataSize, 262144);
    EXPECT_EQ(rows[1].storage, QStringLiteral("blob"));
    EXPECT_EQ(rows[1].dataSize, -1);
    ASSERT_TRUE(rows[1].blobPath);
    // The stored path is relative to the data folder and has exactly one level below Blobs; the
    // extension follows the type.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Blobs/[0-9a-f]{64}\\.tiff$")).match(*rows[1].blobPath).hasMatch());
    EXPECT_EQ(rows[1].byteSize, 262145);
    EXPECT_EQ(store->representations(id), clip.representations);
}

TEST_F(Upsert, SealedPayloadsKeepTheirPlainSizeAndFreshBlobsEachTime) {
    NewClip a = sensitiveClip(QStringLiteral("a"));
    a.representations = {ClipRepresentation{QStringLiteral("public.png"), QByteArray(262144, 'p'), 1},
                         ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, 'q'), 2}};
    NewClip b = a;
    // The other hash makes b a second item although its payload bytes equal those of a.
    b.contentHash = QStringLiteral("other");
    insert(a);
    insert(b);
    const auto rows = repRows(dbPath());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].storage, QStringLiteral("encrypted_inline"));
    // The limit is applied to the plain size: the sealed form takes 262172 bytes, more than the
    // limit, and yet stays inline.
    EXPECT_EQ(rows[0].dataSize, 262144 + 28);
    EXPECT_EQ(rows[0].byteSize, 262144);
    EXPECT_EQ(rows[1].storage, QStringLiteral("encrypted_blob"));
    // Rows 1 and 3 hold the same 300000 plain bytes, one for each item, but sealed payloads do not
    // share a file.
    EXPECT_NE(rows[1].blobPath, rows[3].blobPath);
    EXPECT_EQ(blobFiles().size(), 2);
}

TEST_F(Upsert, AFailingVaultRollsTheWholeInsertBack) {
    QSignalSpy changes(store.get(), &HistoryStoring::didChange);
    NewClip clip = sensitiveClip(QStringLiteral("secret"));
    clip.representations.append(ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, 'x'), 1});
    // The exception has to reach the caller and leave nothing behind: no item in the statistics,
    // no representation row and no change signal.
    vault.failSeal = true;
    EXPECT_THROW(store->upsert(clip, Date{1.0}, 1.0), VaultError);
    EXPECT_EQ(store->stats(), HistoryStats{});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(repRows(dbPath()).isEmpty());
}

TEST_F(Upsert, TheStartUpSweepRemovesOrphanedBlobsAndKeepsReferencedOnes) {
    NewClip clip = textClip(QStringLiteral("big"));
    clip.representations = {ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, 'x'), 1}};
    insert(clip);
    // Has the form of a real blob name, but no row refers to it.
    QFile orphan(dir() + QStringLiteral("/Blobs/") + QString(64, QLatin1Char('0')) + QStringLiteral(".png"));
    ASSERT_TRUE(orphan.open(QIODevice::WriteOnly));
    orphan.close();
    EXPECT_EQ(blobFiles().size(), 2);
    // Builds a new store on the same folder, as a restart would; the sweep is expected to be over
    // when this returns.
    open();
    EXPECT_EQ(blobFiles().size(), 1);
    EXPECT_EQ(store->representations(1).value(0).data, QByteArray(300000, 'x'));
}

TEST_F(Upsert, ABlobRowThatPointsOutsideTheFolderIsNeverFollowed) {
    NewClip clip = textClip(QStringLiteral("x"));
    // Large enough to become a blob, so the item has one inline row and one row whose path can be
    // altered.
    clip.representations.append(ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, 'x'), 1});
    const qint64 id = insert(clip);
    QFile outside(temp.file(QStringLiteral("outside.bin")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("outside bytes");
    outside.close();
    // From the data folder the first path climbs to the existing outside.bin, the second names
    // that file absolutely, and the third stays below Blobs but goes one folder too deep.
    for (const QString& bad : {QStringLiteral("Blobs/../../outside.bin"), temp.file(QStringLiteral("outside.bin")),
                               QStringLiteral("Blobs/a/b")}) {
        auto db = SqlConnection::open(dbPath());
        db->prepare(QStringLiteral("UPDATE representation SET blob_path = ? WHERE uti = 'public.png'"))
            .bind(1, bad)
            .run();
        const auto reps = store->representations(id);
        // The bad row is left out without an exception, and the inline text of the same item is
        // still returned.
        ASSERT_EQ(reps.size(), 1) << bad.toStdString();
        EXPECT_EQ(reps[0].uti, QStringLiteral("public.utf8-plain-text"));
    }
}
