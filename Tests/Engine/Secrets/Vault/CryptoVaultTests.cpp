#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/FileKeyStore.h"
#include "Engine/Secrets/VaultError.h"
#include "Fakes/FakeKeychainAccessing.h"
#include "Support/TestEnvironment.h"

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace vimo;
using vimo::test::FakeKeychainAccessing;

namespace {

const QString kAccount = QString::fromLatin1(kVaultKeyAccount);

QByteArray randomBytes(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

template <typename F> CryptoVaultError::Code codeOf(F&& f) {
    try {
        f();
    } catch (const CryptoVaultError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no CryptoVaultError thrown";
    return CryptoVaultError::Code::encryptionFailure;
}

struct VaultFixture : ::testing::Test {
    std::shared_ptr<FakeKeychainAccessing> store = std::make_shared<FakeKeychainAccessing>();
    CryptoVault vault{store};
};

} // namespace

TEST_F(VaultFixture, SealedPayloadsOpenToTheirPlaintextAndAre28BytesLonger) {
    for (qsizetype size : {0, 1, 15, 16, 17, 1000, 262145}) {
        SCOPED_TRACE(size);
        const QByteArray plain = randomBytes(size);
        const QByteArray sealed = vault.seal(plain);
        EXPECT_EQ(sealed.size(), plain.size() + 28);
        EXPECT_EQ(vault.open(sealed), plain);
    }
}

TEST_F(VaultFixture, SealingTwiceUsesFreshNonces) {
    const QByteArray plain("same bytes");
    const QByteArray a = vault.seal(plain);
    const QByteArray b = vault.seal(plain);
    EXPECT_NE(a, b);
    EXPECT_NE(a.left(12), b.left(12));
    EXPECT_EQ(vault.open(a), plain);
    EXPECT_EQ(vault.open(b), plain);
}

// The sealed form is the standard one: nonce, ciphertext, tag. Test case 15 of the published GCM test vectors.
TEST_F(VaultFixture, OpensTheStandardCombinedForm) {
    store->items.insert(kAccount,
                        QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308"));
    const QByteArray sealed = QByteArray::fromHex(
        "cafebabefacedbaddecaf888"
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393"
        "ba7a0abcc9f662898015ad"
        "b094dac5d93471bdec1a502270e3cc6c");
    EXPECT_EQ(vault.open(sealed).toHex(),
              "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aed"
              "f5aa0de657ba637b391aafd255");
}

TEST_F(VaultFixture, AlteredOrTruncatedPayloadsFailAsMalformed) {
    const QByteArray sealed = vault.seal(QByteArray("a secret worth keeping"));
    // One flipped bit in the nonce, the ciphertext and the tag; then inputs too short to hold nonce and tag.
    for (qsizetype index :
         {qsizetype(0), qsizetype(11), qsizetype(12), qsizetype(20), sealed.size() - 16, sealed.size() - 1}) {
        SCOPED_TRACE(index);
        QByteArray altered = sealed;
        altered[index] = char(altered[index] ^ 0x01);
        EXPECT_EQ(codeOf([&] { vault.open(altered); }), CryptoVaultError::Code::malformedCiphertext);
    }
    for (qsizetype length : {0, 1, 27}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(codeOf([&] { vault.open(sealed.left(length)); }), CryptoVaultError::Code::malformedCiphertext);
    }
    QByteArray extended = sealed + QByteArray(1, 'x');
    EXPECT_EQ(codeOf([&] { vault.open(extended); }), CryptoVaultError::Code::malformedCiphertext);
}

TEST_F(VaultFixture, PayloadSealedUnderAnotherKeyFails) {
    const QByteArray sealed = vault.seal(QByteArray("for vault one"));
    CryptoVault other(std::make_shared<FakeKeychainAccessing>());
    EXPECT_EQ(codeOf([&] { other.open(sealed); }), CryptoVaultError::Code::malformedCiphertext);
}

TEST_F(VaultFixture, ConstructionTouchesNoKey) {
    EXPECT_EQ(store->reads, 0);
    EXPECT_EQ(store->writes, 0);
}

TEST_F(VaultFixture, KeyIsCreatedOnceCachedAndReusedByLaterRuns) {
    const QByteArray sealed = vault.seal(QByteArray("first"));
    vault.seal(QByteArray("second"));
    vault.open(sealed);
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(store->reads, 1); // cached after the first use
    ASSERT_TRUE(store->items.contains(kAccount));
    EXPECT_EQ(store->items.value(kAccount).size(), 32);

    CryptoVault nextRun(store);
    EXPECT_EQ(nextRun.open(sealed), QByteArray("first"));
    EXPECT_EQ(store->writes, 1);
}

TEST_F(VaultFixture, ConcurrentFirstUsesCreateOneKey) {
    constexpr int threads = 8;
    std::atomic<int> ready{0};
    std::vector<QByteArray> sealed(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threads) {
            }
            sealed[i] = vault.seal(QByteArray::number(i));
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(store->writes, 1);
    for (int i = 0; i < threads; ++i)
        EXPECT_EQ(vault.open(sealed[i]), QByteArray::number(i));
}

TEST_F(VaultFixture, StoredKeyOfWrongLengthIsRefusedAndNeverReplaced) {
    for (qsizetype length : {0, 31, 33}) {
        SCOPED_TRACE(length);
        auto wrong = std::make_shared<FakeKeychainAccessing>();
        wrong->items.insert(kAccount, QByteArray(length, 'k'));
        CryptoVault v(wrong);
        EXPECT_EQ(codeOf([&] { v.seal("x"); }), CryptoVaultError::Code::invalidKeyMaterial);
        EXPECT_EQ(codeOf([&] { v.open(QByteArray(40, 'x')); }), CryptoVaultError::Code::invalidKeyMaterial);
        EXPECT_EQ(wrong->writes, 0);
        EXPECT_EQ(wrong->items.value(kAccount), QByteArray(length, 'k'));
    }
}

// A key store that cannot be read must not look empty: a new key would make every sealed payload unreadable.
TEST_F(VaultFixture, KeyStoreReadErrorIsAnErrorAndMintsNoKey) {
    store->failReads = true;
    EXPECT_EQ(codeOf([&] { vault.seal("x"); }), CryptoVaultError::Code::keyStoreFailure);
    EXPECT_EQ(codeOf([&] { vault.open(QByteArray(40, 'x')); }), CryptoVaultError::Code::keyStoreFailure);
    EXPECT_EQ(store->writes, 0);
}

TEST_F(VaultFixture, FailedFirstWriteCachesNothingAndTheNextUseRetries) {
    store->failWrites = true;
    EXPECT_EQ(codeOf([&] { vault.seal("x"); }), CryptoVaultError::Code::keyStoreFailure);
    EXPECT_TRUE(store->items.isEmpty());
    store->failWrites = false;
    const QByteArray sealed = vault.seal("x");
    EXPECT_EQ(store->writes, 2);
    // The key that finally got stored is the one in use.
    CryptoVault nextRun(store);
    EXPECT_EQ(nextRun.open(sealed), QByteArray("x"));
}

TEST(CryptoVaultOnFileKeyStore, KeyFileIsCreatedOnFirstUseWith0600AndReadBackLater) {
    vimo::test::TempDir dir;
    const QString dataDir = dir.file(QStringLiteral("data/app.vimo.Vimo"));
    QByteArray sealed;
    {
        CryptoVault vault(std::make_shared<FileKeyStore>(dataDir));
        sealed = vault.seal(QByteArray("payload"));
    }
    struct stat st {};
    const QByteArray keyFile = QFile::encodeName(dataDir + QStringLiteral("/qjtjx-vbb-e4.key"));
    ASSERT_EQ(::stat(keyFile.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    CryptoVault nextRun(std::make_shared<FileKeyStore>(dataDir));
    EXPECT_EQ(nextRun.open(sealed), QByteArray("payload"));
}

// A damaged key file is reported, never replaced: replacing it would make every sealed payload unreadable for good.
TEST(CryptoVaultOnFileKeyStore, ShortOrEmptyKeyFileIsAnErrorAndStaysAsItWas) {
    for (qsizetype length : {0, 31}) {
        SCOPED_TRACE(length);
        vimo::test::TempDir dir;
        FileKeyStore store(dir.path());
        store.write(QByteArray(length, 'k'), kAccount);
        CryptoVault vault(std::make_shared<FileKeyStore>(dir.path()));
        EXPECT_EQ(codeOf([&] { vault.seal("x"); }), CryptoVaultError::Code::invalidKeyMaterial);
        EXPECT_EQ(store.read(kAccount), QByteArray(length, 'k'));
    }
}
