// glib's headers use "signals" as a field name, so they come before any Qt header.
#include <libsecret/secret.h>

#include "Platform/Linux/KeychainStore.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
const QString kAccount = QStringLiteral("qjtjx-vbb-e4");
QString freshService() {
    return QStringLiteral("app.vimo.Vimo.Test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

// Its own program: it leaves the keyring locked, and only a prompt (which no one can answer here) unlocks it.
// A locked keyring holds the key but cannot hand it out; reading it as "no key" would let the vault mint a second
// key over the first. With no one to answer the unlock prompt, the read must fail.
TEST(KeychainStore, ItemInALockedKeyringIsAnErrorNotAbsent) {
    const QString service = freshService();
    KeychainStore store(service);
    store.write(QByteArray(32, 'k'), kAccount);

    SecretService* s = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    GList* collections = secret_service_get_collections(s);
    GError* error = nullptr;
    GList* locked = nullptr;
    secret_service_lock_sync(s, collections, nullptr, &locked, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(locked, nullptr);

    EXPECT_THROW(store.read(kAccount), KeychainStore::KeychainError);
    EXPECT_THROW(store.write(QByteArray(32, 'n'), kAccount), std::exception);

    g_list_free_full(locked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(s);
}
