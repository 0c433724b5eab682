/*
 * Checks which key store the vault gets at launch and what happens to a key that still lies in a
 * file. Each MigrationCase sets up a real FileKeyStore and a fake keychain, runs
 * migratingToKeychain with the log captured, then compares the chosen store, both key locations
 * and the log with the row's results. Last, a vault over the chosen store tries to open a payload
 * sealed under the file key. The two KeyStoreChoice tests go one step further out and check that
 * the code signing information decides whether the keychain is used at all.
 */
#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/FileKeyStore.h"
#include "Engine/Secrets/KeyStoreChoice.h"
#include "Engine/Secrets/VaultError.h"
#include "Fakes/FakeKeychainAccessing.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vimo;
using vimo::test::FakeKeychainAccessing;

namespace {

const QString kAccount = QString::fromLatin1(kVaultKeyAccount);
// Two different 32-byte keys (64 hex digits each), so a comparison tells which place a key came
// from.
const QByteArray kFileKey = QByteArray::fromHex("1111111111111111111111111111111111111111111111111111111111111111");
const QByteArray kKeychainKey = QByteArray::fromHex("2222222222222222222222222222222222222222222222222222222222222222");

// Every log line of the test, to prove no key bytes reach the log.
QStringList& logLines() {
    static QStringList lines;
    return lines;
}
// Qt takes a plain function as its message handler, so it cannot capture a list and shares the
// static one in logLines() with the test.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    logLines().append(message);
}

// An unreadable key file is simulated by a folder at the key's path: it exists, yet reading it as
// a file fails. That must not be mistaken for none.
enum class KeyFile { none, present, unreadable };
enum class Expect { keychain, fileStore };

struct MigrationCase {
    const char* name;
    bool keychainHasKey;
    bool keychainReadFails;
    bool keychainWriteFails;
    KeyFile keyFile;
    // Results.
    Expect store;
    bool keychainHoldsFileKey;
    // Has no effect when keyFile is none, since the test then skips the checks that use it.
    bool fileRemains;
    bool logsFailure;
    // What the vault over the chosen store does with a payload sealed earlier under the file key.
    bool fileKeyPayloadOpens;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const MigrationCase& c) {
    return os << c.name;
}

class KeyMigration : public ::testing::TestWithParam<MigrationCase> {};

// Seals with a vault of its own whose fake keychain already holds the key, so the payload depends
// on the given key alone and not on the store under test.
QByteArray sealUnder(const QByteArray& key, const QByteArray& plain) {
    auto store = std::make_shared<FakeKeychainAccessing>();
    store->items.insert(kAccount, key);
    return CryptoVault(store).seal(plain);
}

} // namespace

TEST_P(KeyMigration, MovesAFileKeyOnlyWhenItCanDoSoWithoutLosingAKey) {
    const MigrationCase& c = GetParam();
    vimo::test::TempDir temp;
    const QString dataDir = temp.file(QStringLiteral("app.vimo.Vimo"));
    FileKeyStore file(dataDir);
    const QString keyPath = file.fileFor(kAccount);
    if (c.keyFile == KeyFile::present)
        file.write(kFileKey, kAccount);
    if (c.keyFile == KeyFile::unreadable) {
        // Something that exists but cannot be read as a key file.
        ASSERT_TRUE(QDir().mkpath(keyPath));
    }

    auto keychain = std::make_shared<FakeKeychainAccessing>();
    if (c.keychainHasKey)
        keychain->items.insert(kAccount, kKeychainKey);
    // The key above goes straight into the fake's items, so a keychain can hold a key even when
    // its reads or writes are set to fail.
    keychain->failReads = c.keychainReadFails;
    keychain->failWrites = c.keychainWriteFails;

    // The list is static and outlives a single case, so lines from the case before have to go
    // first.
    logLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    std::shared_ptr<KeychainAccessing> chosen;
    // EXPECT_NO_THROW catches an exception and lets the test go on, so the previous message
    // handler is put back below even then.
    EXPECT_NO_THROW(chosen = KeyStoreChoice::migratingToKeychain(file, keychain));
    qInstallMessageHandler(previous);

    if (c.store == Expect::keychain) {
        EXPECT_EQ(chosen.get(), keychain.get());
    } else {
        auto* asFile = dynamic_cast<FileKeyStore*>(chosen.get());
        ASSERT_NE(asFile, nullptr);
        EXPECT_EQ(*asFile, file);
    }
    if (c.keychainHasKey) {
        EXPECT_EQ(keychain->items.value(kAccount), kKeychainKey) << "a key the keychain holds is never replaced";
    }
    // value() gives an empty array when the account has no entry, so a keychain without a key
    // compares as not holding the file key.
    EXPECT_EQ(keychain->items.value(kAccount) == kFileKey, c.keychainHoldsFileKey);
    if (c.keyFile != KeyFile::none) {
        EXPECT_EQ(QFileInfo::exists(keyPath), c.fileRemains);
    }
    if (c.keyFile == KeyFile::present && c.fileRemains) {
        EXPECT_EQ(file.read(kAccount), kFileKey);
    }

    const QString log = logLines().join(QLatin1Char('\n'));
    EXPECT_EQ(log.contains(QStringLiteral("Vault key migration failed: ")), c.logsFailure) << log.toStdString();
    // Looks for each key both as hex text and as raw bytes. The bytes used here are all ASCII, so
    // they would come through the conversion to UTF-8 unchanged.
    for (const QByteArray& key : {kFileKey, kKeychainKey}) {
        EXPECT_FALSE(log.contains(QString::fromLatin1(key.toHex())));
        EXPECT_FALSE(log.toUtf8().contains(key));
    }

    // The store handed to the vault must keep what was sealed before readable, or fail loudly: never a new key, even
    // once a keychain that could not be read at launch answers (as an empty one) later in the run.
    keychain->failWrites = false;
    keychain->failReads = false;
    CryptoVault vault(chosen);
    const QByteArray sealed = sealUnder(kFileKey, "sealed before the upgrade");
    if (c.fileKeyPayloadOpens) {
        EXPECT_EQ(vault.open(sealed), QByteArray("sealed before the upgrade"));
    } else if (c.keyFile == KeyFile::none || c.keychainHasKey) {
        EXPECT_THROW(vault.open(sealed), CryptoVaultError); // another key, or no key yet: unreadable but intact
    } else {
        // Only the row with the unreadable key file gets here: a key file exists, the keychain has
        // no key and the payload must not open. The try block is needed because EXPECT_THROW would
        // check the type but not the code, and the code tells a failing key store from a wrong
        // key.
        try {
            vault.open(sealed);
            ADD_FAILURE() << "opened without the key";
        } catch (const CryptoVaultError& e) {
            EXPECT_EQ(e.code(), CryptoVaultError::Code::keyStoreFailure);
        }
        // A key is 32 bytes long, while an absent entry gives size 0, so this catches any freshly
        // made key whatever its bytes are.
        EXPECT_NE(keychain->items.value(kAccount).size(), 32) << "a new key was minted over a key file";
    }
}

// As an example of reading a row, KeychainWriteFailureKeepsUsingTheFile starts with a key file and
// an empty keychain that refuses writes. The file store is chosen, the keychain does not hold the
// file key, the file remains, the failure is logged and the old payload still opens.
INSTANTIATE_TEST_SUITE_P(Cases, KeyMigration,
                         ::testing::Values(
                             // name, has key, read fails, write fails, key file | store, keychain holds file key, file
                             // remains, logs, old payload opens
                             MigrationCase{"KeychainHasKeyFileLeftAlone", true, false, false, KeyFile::present,
                                           Expect::keychain, false, true, false, false},
                             MigrationCase{"FileOnlyIsMovedIntoTheKeychain", false, false, false, KeyFile::present,
                                           Expect::keychain, true, false, false, true},
                             MigrationCase{"NeitherMovesNothing", false, false, false, KeyFile::none, Expect::keychain,
                                           false, false, false, false},
                             MigrationCase{"KeychainReadErrorMovesNothingAndKeepsUsingTheFile", false, true, false,
                                           KeyFile::present, Expect::fileStore, false, true, true, true},
                             MigrationCase{"KeychainReadErrorWithoutAKeyFileStaysOnTheKeychain", false, true, false,
                                           KeyFile::none, Expect::keychain, false, false, true, false},
                             MigrationCase{"KeychainWriteFailureKeepsUsingTheFile", false, false, true,
                                           KeyFile::present, Expect::fileStore, false, true, true, true},
                             MigrationCase{"UnreadableKeyFileIsNotReplacedByANewKey", false, false, false,
                                           KeyFile::unreadable, Expect::fileStore, false, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keychain comes from a callback rather than as a ready object, so the test can tell that it
// was not even asked for.
TEST(KeyStoreChoice, UnsignedBuildsUseTheKeyFileAndNeverAskTheKeychain) {
    vimo::test::TempDir temp;
    bool asked = false;
    auto chosen = KeyStoreChoice::choose(CodeSigningInfo{}, temp.path(), [&] {
        asked = true;
        return std::make_shared<FakeKeychainAccessing>();
    });
    auto* file = dynamic_cast<FileKeyStore*>(chosen.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->directory(), temp.path());
    EXPECT_FALSE(asked);
    EXPECT_FALSE(CodeSigningInfo::current().isTeamSigned());
}

TEST(KeyStoreChoice, TeamSignedBuildsMigrateIntoTheKeychain) {
    vimo::test::TempDir temp;
    FileKeyStore(temp.path()).write(kFileKey, kAccount);
    auto keychain = std::make_shared<FakeKeychainAccessing>();
    auto chosen =
        KeyStoreChoice::choose(CodeSigningInfo{QStringLiteral("TEAM123456")}, temp.path(), [&] { return keychain; });
    EXPECT_EQ(chosen.get(), keychain.get());
    EXPECT_EQ(keychain->items.value(kAccount), kFileKey);
    // A new FileKeyStore on the same folder finds no key, so the key was moved and not just
    // copied.
    EXPECT_EQ(FileKeyStore(temp.path()).read(kAccount), std::nullopt);
}
