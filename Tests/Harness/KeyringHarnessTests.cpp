// glib's headers use "signals" as a field name, so they come before any Qt header.
#include <libsecret/secret.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

namespace {
// The schema is static because callers keep using the returned pointer after this function ends.
// The entry with a null name closes the attribute list.
const SecretSchema* harnessSchema() {
    static const SecretSchema schema = {
        "app.vimo.Vimo.HarnessCheck",
        SECRET_SCHEMA_NONE,
        {{"check", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &schema;
}
} // namespace

TEST(KeyringHarnessTest, PrivateSessionBusHasASecretService) {
    auto bus = QDBusConnection::sessionBus();
    // Stops here without a bus, since the name query below has nothing to ask.
    ASSERT_TRUE(bus.isConnected());
    EXPECT_TRUE(bus.interface()->isServiceRegistered("org.freedesktop.secrets").value());
}

TEST(KeyringHarnessTest, StoresAndReadsBackASecret) {
    GError* error = nullptr;
    // The attribute name and value pairs are variadic, so the closing nullptr is what ends them.
    ASSERT_TRUE(secret_password_store_sync(harnessSchema(), SECRET_COLLECTION_DEFAULT, "harness", "s3cret", nullptr,
                                           &error, "check", "one", nullptr))
        << (error ? error->message : "");
    gchar* value = secret_password_lookup_sync(harnessSchema(), nullptr, &error, "check", "one", nullptr);
    // A lookup returns null both for a failure and for no match, so the error is checked first to
    // tell them apart.
    ASSERT_EQ(error, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "s3cret");
    secret_password_free(value);
    // Removes the item again, so that the second lookup must come back empty.
    EXPECT_TRUE(secret_password_clear_sync(harnessSchema(), nullptr, &error, "check", "one", nullptr));
    value = secret_password_lookup_sync(harnessSchema(), nullptr, &error, "check", "one", nullptr);
    EXPECT_EQ(value, nullptr);
}
