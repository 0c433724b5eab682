#include "Platform/Linux/KeychainStore.h"

#include <QtGlobal>
#include <gtest/gtest.h>

using namespace vimo;

// No Secret Service to talk to is an error, never "no key": the vault would otherwise mint a new one.
TEST(KeychainStoreUnavailable, EveryOperationFailsWithAnError) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vimo-no-bus");
    KeychainStore store(QStringLiteral("app.vimo.Vimo"));
    EXPECT_THROW(store.read(QStringLiteral("qjtjx-vbb-e4")), KeychainStore::KeychainError);
    EXPECT_THROW(store.write(QByteArray(32, 'k'), QStringLiteral("qjtjx-vbb-e4")), KeychainStore::KeychainError);
    EXPECT_THROW(store.remove(QStringLiteral("qjtjx-vbb-e4")), KeychainStore::KeychainError);
}
