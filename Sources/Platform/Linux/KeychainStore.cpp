// glib's headers use "signals" as a field name, so they come before any Qt header.
#include <libsecret/secret.h>

#include "Platform/Linux/KeychainStore.h"

namespace vimo {

namespace {

// The schema name is stored with an item and, with SECRET_SCHEMA_NONE, matched in searches, so
// changing it would hide secrets already saved. The attribute slots left zero end the list.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "app.vimo.Vimo.GenericPassword";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

// Takes over `error`, which must not be null: its texts are copied and the GError freed before the
// throw, as no caller could free it afterwards. Calls that fail without a GError go to
// throwLocal() instead.
[[noreturn]] void throwError(GError* error, const char* what) {
    const QString domain = QString::fromUtf8(g_quark_to_string(error->domain));
    const int code = error->code;
    const QString message = QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromUtf8(error->message);
    g_error_free(error);
    throw KeychainStore::KeychainError(domain, code, message);
}

[[noreturn]] void throwLocal(const char* what) {
    throw KeychainStore::KeychainError(QStringLiteral("app.vimo.Vimo.Keychain"), -1, QString::fromUtf8(what));
}

// Holds a reference to the Secret Service. Once constructed, `service` is not null, since both
// failure branches throw, and a constructor that throws gets no destructor call, so
// g_object_unref() never sees the null.
struct ServiceRef {
    SecretService* service = nullptr;
    ServiceRef() {
        GError* error = nullptr;
        service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (!service)
            error ? throwError(error, "cannot reach the Secret Service")
                  : throwLocal("cannot reach the Secret Service");
    }
    ~ServiceRef() { g_object_unref(service); }
};

// The search key. Its two attribute names have to agree with the schema and with the store and
// clear calls below, or items are not found again. The table copies the strings, so the byte
// arrays may be temporaries, as in read().
struct Attributes {
    GHashTable* table;
    Attributes(const QByteArray& service, const QByteArray& account)
        : table(secret_attributes_build(schema(), "service", service.constData(), "account", account.constData(),
                                        nullptr)) {}
    ~Attributes() { g_hash_table_unref(table); }
};

// The one matching item, unlocked (the Secret Service may prompt), or none when no item matches.
struct FoundItem {
    GList* items = nullptr;
    SecretItem* item = nullptr;
    FoundItem(SecretService* service, const Attributes& attributes, bool loadSecret) {
        GError* error = nullptr;
        const int flags = SECRET_SEARCH_UNLOCK | (loadSecret ? SECRET_SEARCH_LOAD_SECRETS : 0);
        // Without SECRET_SEARCH_ALL the search returns at most one item, so the head of the list
        // is the match.
        items =
            secret_service_search_sync(service, schema(), attributes.table, SecretSearchFlags(flags), nullptr, &error);
        if (error)
            throwError(error, "keychain search failed");
        if (items)
            item = SECRET_ITEM(items->data);
        // A locked item is there but unreadable: that must never look like "no key".
        if (item && secret_item_get_locked(item)) {
            // Needed by hand: the destructor does not run when the constructor throws.
            release();
            throwLocal("keychain item is locked");
        }
    }
    void release() {
        g_list_free_full(items, g_object_unref);
        items = nullptr;
        item = nullptr;
    }
    ~FoundItem() { release(); }
};

// The length is passed explicitly, so zero bytes inside the secret survive.
struct Value {
    SecretValue* value;
    explicit Value(const QByteArray& bytes)
        : value(secret_value_new(bytes.constData(), gssize(bytes.size()), "application/octet-stream")) {}
    ~Value() { secret_value_unref(value); }
};

} // namespace

KeychainStore::KeychainError::KeychainError(QString domain, int status, const QString& message)
    : KeyStoreError(message.toStdString()), domain_(std::move(domain)), status_(status) {}

KeychainStore::KeychainStore(QString service) : service_(std::move(service)) {}

std::optional<QByteArray> KeychainStore::read(const QString& account) {
    ServiceRef service;
    const Attributes attributes(service_.toUtf8(), account.toUtf8());
    // `true` loads the secret along with the item; secret_item_get_secret() below returns just
    // what has been loaded.
    FoundItem found(service.service, attributes, true);
    if (!found.item)
        return std::nullopt;
    SecretValue* value = secret_item_get_secret(found.item);
    if (!value)
        throwLocal("keychain item has no readable value");
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    // Copied before the unref, because `data` points into `value`. An empty secret comes back as
    // an empty array, distinct from the nullopt for no item.
    QByteArray out(data, qsizetype(length));
    secret_value_unref(value);
    return out;
}

void KeychainStore::write(const QByteArray& bytes, const QString& account) {
    ServiceRef service;
    const QByteArray serviceName = service_.toUtf8();
    const QByteArray accountName = account.toUtf8();
    const Attributes attributes(serviceName, accountName);
    const Value value(bytes);
    GError* error = nullptr;

    // The old secret is about to be overwritten, so it is not loaded. A locked item throws here,
    // before anything is written.
    FoundItem found(service.service, attributes, false);
    if (found.item) {
        if (!secret_item_set_secret_sync(found.item, value.value, nullptr, &error))
            error ? throwError(error, "keychain update failed") : throwLocal("keychain update failed");
        return;
    }
    // For service "a" and account "b" the label reads "a (b)". It is for display and plays no part
    // in the search.
    const QByteArray label = serviceName + " (" + accountName + ")";
    if (!secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.value, nullptr,
                                           &error, "service", serviceName.constData(), "account",
                                           accountName.constData(), nullptr))
        error ? throwError(error, "keychain add failed") : throwLocal("keychain add failed");
}

// Needs no ServiceRef, as the password call connects by itself; a service that cannot be reached
// shows up in `error`.
void KeychainStore::remove(const QString& account) {
    const QByteArray serviceName = service_.toUtf8();
    const QByteArray accountName = account.toUtf8();
    GError* error = nullptr;
    // FALSE without an error means there was nothing to delete.
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceName.constData(), "account",
                               accountName.constData(), nullptr);
    if (error)
        throwError(error, "keychain delete failed");
}

} // namespace vimo
