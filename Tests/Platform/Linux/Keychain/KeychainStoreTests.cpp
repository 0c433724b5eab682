// glib's headers use "signals" as a field name, so they come before any Qt header.
#include <libsecret/secret.h>

#include "Engine/Secrets/CryptoVault.h"
#include "Platform/Linux/KeychainStore.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

const QString kAccount = QStringLiteral("qjtjx-vbb-e4");

// Each test uses its own service name, so tests never see each other's items.
QString freshService() {
    return QStringLiteral("app.vimo.Vimo.Test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// How many items the Secret Service holds for service and account, looked up directly.
int itemCount(const QString& service, const QString& account) {
    // Failures return -1, which no test expects, so a service that cannot be reached does not pass
    // for zero items.
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    if (!s)
        return -1;
    // The table made below stores bare pointers and copies nothing, so both byte arrays must live
    // until the search is done.
    const QByteArray sv = service.toUtf8();
    const QByteArray ac = account.toUtf8();
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, (gpointer) "service", (gpointer)sv.constData());
    g_hash_table_insert(attributes, (gpointer) "account", (gpointer)ac.constData());
    GError* error = nullptr;
    // SECRET_SEARCH_ALL matters: without it the search returns at most one match, and a duplicate
    // item would go unnoticed.
    GList* items = secret_service_search_sync(s, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    g_object_unref(s);
    if (error) {
        g_error_free(error);
        return -1;
    }
    const int n = int(g_list_length(items));
    // Frees the list and drops the reference held on each item, so the length has to be taken
    // first.
    g_list_free_full(items, g_object_unref);
    return n;
}

} // namespace

TEST(KeychainStore, MissingItemReadsAsAbsent) {
    KeychainStore store(freshService());
    // Absent is an empty optional, distinct from an empty value and from the exception that a
    // failed read throws.
    EXPECT_EQ(store.read(kAccount), std::nullopt);
    EXPECT_NO_THROW(store.remove(kAccount)); // deleting nothing succeeds
}

TEST(KeychainStore, WritesReadsBackUpdatesInPlaceAndDeletes) {
    const QString service = freshService();
    KeychainStore store(service);
    // Raw key bytes: zeros and high bytes must survive the trip.
    const QByteArray key = QByteArray::fromHex("00ff00ee0a0d000102030405060708090a0b0c0d0e0f101112131415161718ff");
    store.write(key, kAccount);
    EXPECT_EQ(store.read(kAccount), key);
    EXPECT_EQ(itemCount(service, kAccount), 1);

    const QByteArray replacement(32, '\x7f');
    store.write(replacement, kAccount);
    EXPECT_EQ(store.read(kAccount), replacement);
    EXPECT_EQ(itemCount(service, kAccount), 1) << "a second write updates the item instead of adding one";

    store.remove(kAccount);
    EXPECT_EQ(store.read(kAccount), std::nullopt);
    EXPECT_EQ(itemCount(service, kAccount), 0);
}

TEST(KeychainStore, ItemsAreKeptApartByServiceAndAccount) {
    KeychainStore a(freshService());
    KeychainStore b(freshService());
    a.write(QByteArray("for a"), kAccount);
    EXPECT_EQ(b.read(kAccount), std::nullopt);
    EXPECT_EQ(a.read(QStringLiteral("other-account")), std::nullopt);
    b.write(QByteArray("for b"), kAccount);
    EXPECT_EQ(a.read(kAccount), QByteArray("for a"));
    // Both stores use the same account name, so a removal that ignored the service would take b's
    // item too.
    a.remove(kAccount);
    EXPECT_EQ(b.read(kAccount), QByteArray("for b"));
    b.remove(kAccount);
}

TEST(KeychainStore, CarriesTheVaultKeyAcrossRuns) {
    const QString service = freshService();
    QByteArray sealed;
    {
        CryptoVault vault(std::make_shared<KeychainStore>(service));
        // The service is fresh, so the key used for sealing has to be made here and saved through
        // the store.
        sealed = vault.seal(QByteArray("kept in the keyring"));
    }
    EXPECT_EQ(KeychainStore(service).read(kAccount)->size(), 32);
    // A new vault over a new store shares nothing in memory with the first, so opening works only
    // with the key read back from the keyring.
    CryptoVault nextRun(std::make_shared<KeychainStore>(service));
    EXPECT_EQ(nextRun.open(sealed), QByteArray("kept in the keyring"));
    // The keyring outlives the test program, so the item has to be removed by hand.
    KeychainStore(service).remove(kAccount);
}
