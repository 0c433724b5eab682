/*
 * Checks how SettingsStore loads, changes, saves and announces its record. Construction reads the
 * bytes under the main key, copies them to the backup key when they cannot be fully understood,
 * and rewrites the main key only after a migration. From then on update() edits the record, saves
 * it and tells subscribers on the calling thread, unless the edit left it equal to what it was.
 * Most tests use FakeUserDefaults, whose list of written keys shows exactly which saves were tried
 * and can be compared in order; the last one runs over real files. Stored bytes must be seeded
 * before the store is built, because that is when they are read.
 */
#include "Store/SettingsStore.h"

#include "Fakes/FakeUserDefaults.h"
#include "Store/FileUserDefaults.h"
#include "Support/TestEnvironment.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace vimo;
using vimo::test::FakeUserDefaults;

namespace {

// Written out as literals, so a renamed key, which would leave settings already saved behind,
// fails these tests.
const QString kKey = "vimo.settings.v1";
const QString kBackup = "vimo.settings.v1.backup";

// Both kinds of notice go into the one events list, so their order relative to each other can be
// checked.
struct Recorder {
    QStringList events;
    QList<VimoSettings> published;
};

// Records will-change and every published record, and what the store held at each moment.
void record(SettingsStore& store, QObject* context, Recorder& r) {
    // A direct connection runs the slot inside the emission, while snapshot() still gives the old
    // record. Queued, it would run later and see the new one.
    QObject::connect(
        &store, &SettingsStore::willChange, context,
        [&] { r.events << (store.snapshot().showInDock ? "willChange(old=dock)" : "willChange(old=nodock)"); },
        Qt::DirectConnection);
    // Subscribing calls back at once with the current record, so a new Recorder already holds one
    // "changed" and one published record. Tests that count only later changes clear it first.
    store.subscribe(context, [&](const VimoSettings& s) {
        r.published << s;
        r.events << "changed";
    });
}

// Equals the default record with one flag turned on, which lets tests compare it with a store that
// started from defaults.
VimoSettings withDock() {
    VimoSettings s;
    s.showInDock = true;
    return s;
}

} // namespace

TEST(SettingsStore, EmptyDefaultsGiveTheDefaultRecordAndWriteNothing) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    EXPECT_EQ(store.snapshot(), VimoSettings::defaults());
    EXPECT_TRUE(defaults->writes().isEmpty());
    QObject context;
    Recorder r;
    record(store, &context, r);
    ASSERT_EQ(r.published.size(), 1);
    EXPECT_EQ(r.published.first(), VimoSettings::defaults());
}

// The rule behind the table: bytes that are not understood in full are copied to the backup and
// stay under the main key, while the fields that can be read are still used. Zero-length data has
// nothing worth copying. Only "{}" changes the main key, since it is readable but carries no
// preset version and so goes through the migration.
TEST(SettingsStore, LoadingStoredBytes) {
    VimoSettings v2Record = withDock();
    VimoSettings migratedFromEmpty = VimoSettings::defaults();
    struct Case {
        const char* what;
        QByteArray stored;
        VimoSettings expected;
        QStringList writes;             // keys written by construction, in order
        bool mainKeyHoldsWhatWasStored; // the bytes under the main key are still the original ones
    } cases[] = {
        {"not JSON", "not json at all", VimoSettings::defaults(), {kBackup}, true},
        {"top-level array", "[1,2,3]", VimoSettings::defaults(), {kBackup}, true},
        {"truncated", v2Record.toJson().left(40), VimoSettings::defaults(), {kBackup}, true},
        {"zero-length", QByteArray(), VimoSettings::defaults(), {}, true},
        {"current record", v2Record.toJson(), v2Record, {}, true},
        {"hand-edited fields",
         R"({"appPresetsVersion":2,"showInDock":true,"maxItems":"many"})",
         v2Record,
         {kBackup},
         true},
        {"key of a newer build", R"({"appPresetsVersion":2,"showInDock":true,"future":1})", v2Record, {kBackup}, true},
        {"no preset version", "{}", migratedFromEmpty, {kKey}, false},
    };
    for (const Case& c : cases) {
        auto defaults = std::make_shared<FakeUserDefaults>();
        // Seeding does not count as a write, so writes() lists only what the store itself did.
        defaults->seed(kKey, c.stored);
        SettingsStore store(defaults);
        EXPECT_EQ(store.snapshot(), c.expected) << c.what;
        EXPECT_EQ(defaults->writes(), c.writes) << c.what;
        // The backup must hold the stored bytes exactly, not a re-encoded record, or the
        // unreadable parts would be lost. Where no backup is expected, the key must be absent and
        // not just empty.
        if (c.writes.contains(kBackup))
            EXPECT_EQ(defaults->value(kBackup), c.stored) << c.what;
        else
            EXPECT_EQ(defaults->value(kBackup), std::nullopt) << c.what;
        if (c.mainKeyHoldsWhatWasStored)
            EXPECT_EQ(defaults->value(kKey), c.stored) << c.what;
        else
            EXPECT_EQ(defaults->value(kKey), c.expected.toJson()) << c.what;
    }
}

TEST(SettingsStore, UnreadableRecordStaysUntilTheFirstRealChange) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    defaults->seed(kKey, "{broken");
    defaults->seed(kBackup, "an older backup");
    SettingsStore store(defaults);
    EXPECT_EQ(defaults->value(kBackup), QByteArray("{broken")); // replaces the earlier backup

    store.update([](VimoSettings&) {}); // no change: the bad record is not touched
    EXPECT_EQ(defaults->value(kKey), QByteArray("{broken"));

    // The first real change replaces the broken record with a complete valid one. From here on the
    // backup is the only copy of the old bytes, so this save must not touch it.
    store.update([](VimoSettings& s) { s.maxItems = 300; });
    EXPECT_EQ(VimoSettings::fromJson(*defaults->value(kKey))->maxItems, 300);
    EXPECT_EQ(defaults->value(kBackup), QByteArray("{broken"));
}

TEST(SettingsStore, PartlyReadableRecordIsCopiedOnceAndLoadsWhatItCan) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    // Good and bad fields are mixed on purpose: maxItems 500 is kept, while the limit of 0 loads
    // as 250. That loss of detail is why the whole original text goes to the backup.
    const QByteArray stored =
        QByteArray(R"({"appPresetsVersion":2,"maxItems":500,"customCleanupRules":[{"id":"x"}],)") +
        R"("panelPosition":"bottomLeft","storageLimitMB":0})";
    defaults->seed(kKey, stored);
    {
        SettingsStore store(defaults);
        EXPECT_EQ(store.snapshot().maxItems, 500);
        EXPECT_EQ(store.snapshot().storageLimitMB, 250);
        EXPECT_EQ(defaults->value(kBackup), stored);
    }
    SettingsStore again(defaults); // the copy is already there: no second write
    // Both stores share this fake, so the single entry covers both constructions.
    EXPECT_EQ(defaults->writes(), QStringList{kBackup});
}

TEST(SettingsStore, VersionOneRecordIsMigratedAndRewrittenOnce) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    defaults->seed(
        kKey, R"({"appPresetsVersion":1,"protectedApps":[{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"}]})");
    SettingsStore store(defaults);
    const VimoSettings s = store.snapshot();
    EXPECT_EQ(s.appPresetsVersion, 2);
    // The stored list had one app and the migration brings it to 14, so a change to the presets it
    // adds also changes this number.
    EXPECT_EQ(s.protectedApps.size(), 14);
    // An old record is understood in full, so it is rewritten in place and no backup is made.
    EXPECT_EQ(defaults->writes(), QStringList{kKey});
    EXPECT_EQ(VimoSettings::fromJson(*defaults->value(kKey)), s);
    // A second start reads the migrated record and writes nothing.
    SettingsStore again(defaults);
    EXPECT_EQ(again.snapshot(), s);
    EXPECT_EQ(defaults->writes().size(), 1);
}

TEST(SettingsStore, UpdateThatChangesNothingIsSilent) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    QObject context;
    Recorder r;
    record(store, &context, r);
    // 200 is already the default, so this assignment changes nothing. The store compares the
    // records before and after the edit and does not ask whether the callback assigned something.
    store.update([](VimoSettings& s) { s.maxItems = 200; });
    store.update([](VimoSettings& s) {
        s.showInDock = true;
        s.showInDock = false; // changed and changed back
    });
    EXPECT_EQ(r.events, QStringList{"changed"}); // only the subscription's first value
    EXPECT_TRUE(defaults->writes().isEmpty());
}

TEST(SettingsStore, UpdatePersistsThenPublishesInOrder) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    QObject context;
    Recorder r;
    record(store, &context, r);
    // Drops the callback made on subscribing, so only the update's own notices remain.
    r.events.clear();
    r.published.clear();
    bool persistedBeforePublish = false;
    // This subscriber looks at the defaults and the store from inside the callback. The flag is
    // false after the first call, as nothing is stored yet, and turns true only if the save came
    // before the publication. The snapshot() call would deadlock if the store published while
    // holding a plain lock that snapshot() also takes.
    store.subscribe(&context, [&](const VimoSettings& s) {
        const auto stored = defaults->value(kKey);
        persistedBeforePublish = stored && VimoSettings::fromJson(*stored) == s;
        EXPECT_EQ(store.snapshot(), s); // re-entrant read inside publication
    });

    store.update([](VimoSettings& s) { s.showInDock = true; });
    EXPECT_EQ(r.events, (QStringList{"willChange(old=nodock)", "changed"}));
    ASSERT_EQ(r.published.size(), 1);
    EXPECT_EQ(r.published.first(), withDock());
    EXPECT_TRUE(persistedBeforePublish);
    EXPECT_EQ(defaults->writes(), QStringList{kKey});
    EXPECT_EQ(defaults->value(kKey), withDock().toJson());
}

TEST(SettingsStore, PublicationRunsOnTheWritersThread) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    // The test never runs the main thread's event loop, so a delivery queued to the context's
    // thread would not arrive and the counts below would fail.
    QObject context; // lives on the test's main thread
    std::atomic<int> calls{0};
    std::thread::id seenOn;
    store.subscribe(&context, [&](const VimoSettings& s) {
        // Call 0 is the one made on subscribing, from the main thread; call 1 comes from the
        // update and is the one whose thread matters.
        if (calls++ == 1)
            seenOn = std::this_thread::get_id();
    });
    std::thread::id writer;
    std::thread t([&] {
        writer = std::this_thread::get_id();
        store.update([](VimoSettings& s) { s.echoWindowSeconds = 4; });
        // Synchronous: by the time update returns, the subscriber has run.
        EXPECT_EQ(calls.load(), 2);
    });
    // The join also makes the two plain thread ids safe to read here, since the other thread wrote
    // them.
    t.join();
    EXPECT_EQ(seenOn, writer);
}

TEST(SettingsStore, SubscriptionEndsWithItsContext) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    int calls = 0;
    {
        QObject context;
        store.subscribe(&context, [&](const VimoSettings&) { ++calls; });
        EXPECT_EQ(calls, 1);
    }
    // A real change, so a subscription still alive would raise the count to 2.
    store.update([](VimoSettings& s) { s.maxItems = 1; });
    EXPECT_EQ(calls, 1);
}

TEST(SettingsStore, ResetKeepsCompletedOnboarding) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    // Two other fields are changed along with the onboarding flag, one of them a list, to show
    // that the reset restores them and spares only the flag.
    store.update([](VimoSettings& s) {
        s.hasCompletedOnboarding = true;
        s.maxItems = 999;
        s.protectedApps.clear();
    });
    QObject context;
    Recorder r;
    record(store, &context, r);
    r.published.clear();
    store.resetToDefaults();
    VimoSettings expected = VimoSettings::defaults();
    expected.hasCompletedOnboarding = true;
    EXPECT_EQ(store.snapshot(), expected);
    ASSERT_EQ(r.published.size(), 1);
    EXPECT_EQ(r.published.first(), expected);
    // Taken after the first reset, so that the second one can be shown to add no write.
    const qsizetype writes = defaults->writes().size();
    store.resetToDefaults(); // already there: nothing again
    EXPECT_EQ(r.published.size(), 1);
    EXPECT_EQ(defaults->writes().size(), writes);
}

TEST(SettingsStore, ResetOfDefaultsWritesNothing) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    store.resetToDefaults();
    EXPECT_TRUE(defaults->writes().isEmpty());
}

// Memory and disk may part after a failed save: the user's change applies for this session and
// subscribers hear of it, while the old bytes stay stored.
TEST(SettingsStore, FailedWriteStillChangesAndPublishes) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    defaults->seed(kKey, withDock().toJson());
    SettingsStore store(defaults);
    defaults->failWrites = true;
    int published = 0;
    QObject context;
    store.subscribe(&context, [&](const VimoSettings&) { ++published; });
    store.update([](VimoSettings& s) { s.showInDock = false; });
    EXPECT_FALSE(store.snapshot().showInDock);
    // One call from subscribing and one from the update.
    EXPECT_EQ(published, 2);
    EXPECT_EQ(defaults->value(kKey), withDock().toJson());
}

// A failed save is no longer only a log line: the store says its record is not on disk, until a save works again.
TEST(SettingsStore, AFailedSaveIsKnownUntilTheNextSaveWorks) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    EXPECT_TRUE(store.isSaved());
    QList<bool> turns;
    QObject::connect(&store, &SettingsStore::savedChanged, [&](bool saved) { turns << saved; });

    defaults->failWrites = true;
    store.update([](VimoSettings& s) { s.showInDock = true; });
    EXPECT_FALSE(store.isSaved());
    store.update([](VimoSettings& s) { s.maxItems = 300; });
    store.update([](VimoSettings& s) { s.maxItems = 300; }); // no change, no save tried
    // The signal marks a turn and not each attempt: two failed saves in a row give a single false.
    EXPECT_EQ(turns, QList<bool>({false}));

    defaults->failWrites = false;
    // It takes a real change to try a save again; the record is not written merely because writing
    // works once more.
    store.update([](VimoSettings& s) { s.maxItems = 400; });
    EXPECT_TRUE(store.isSaved());
    EXPECT_EQ(turns, QList<bool>({false, true}));
    // The save that worked wrote the whole record, the changes made while saving failed included.
    const auto stored = VimoSettings::fromJson(*defaults->value(kKey));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->showInDock);
    EXPECT_EQ(stored->maxItems, 400);

    // A migration that cannot be written at start is known too.
    auto refusing = std::make_shared<FakeUserDefaults>();
    refusing->seed(
        kKey, R"({"appPresetsVersion":1,"protectedApps":[{"bundleID":"com.tinyspeck.slackmacgap","name":"Slack"}]})");
    refusing->failWrites = true;
    // The migration is saved during construction, before anyone can connect to savedChanged, so
    // isSaved() is the way to learn of this failure.
    SettingsStore migrated(refusing);
    EXPECT_EQ(migrated.snapshot().appPresetsVersion, 2);
    EXPECT_FALSE(migrated.isSaved());
}

// When reading fails, nothing is known about the stored bytes, which may be a perfectly good
// record. Writing defaults or a backup at this point could destroy it, so the store leaves both
// keys alone.
TEST(SettingsStore, FailedReadGivesDefaultsWithoutBackup) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    defaults->seed(kKey, withDock().toJson());
    defaults->failReads = true;
    SettingsStore store(defaults);
    EXPECT_EQ(store.snapshot(), VimoSettings::defaults());
    EXPECT_TRUE(defaults->writes().isEmpty());
}

TEST(SettingsStore, ReadersSeeWholeRecords) {
    auto defaults = std::make_shared<FakeUserDefaults>();
    SettingsStore store(defaults);
    // The two records differ in four fields, lists included, so a snapshot mixing parts of both
    // equals neither and is counted as torn. The store starts out equal to a.
    VimoSettings a = VimoSettings::defaults();
    VimoSettings b = a;
    b.maxItems = 7;
    b.showInDock = true;
    b.customCleanupRules.resize(3);
    b.protectedApps.clear();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                const VimoSettings s = store.snapshot();
                if (s != a && s != b)
                    ++torn;
            }
        });
    // Even rounds write b and odd ones a. As the store starts at a, each of the 200 updates is a
    // real change and not a silent one.
    for (int i = 0; i < 200; ++i)
        store.update([&](VimoSettings& s) { s = (i % 2) ? a : b; });
    // Must come before the joins, as the readers loop until they see it.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(SettingsStore, OverFileDefaultsKeepsTheUnreadableBytesPrivately) {
    vimo::test::TempDir tmp;
    const QString folder = tmp.file("app.vimo.Vimo");
    auto files = std::make_shared<FileUserDefaults>(folder);
    files->setData(kKey, "\x01\x02 hand-edited, broken");
    {
        SettingsStore store(files);
        EXPECT_EQ(store.snapshot(), VimoSettings::defaults());
        EXPECT_EQ(files->data(kBackup), QByteArray("\x01\x02 hand-edited, broken"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/" + kBackup).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // Replaces the broken record on disk. The store then goes out of scope, so the one opened
        // below can know the value only from the file.
        store.update([](VimoSettings& s) { s.pollingMode = PollingMode::fast; });
    }
    SettingsStore reopened(files);
    EXPECT_EQ(reopened.snapshot().pollingMode, PollingMode::fast);
}
