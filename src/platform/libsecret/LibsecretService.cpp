/*
 * Finds, stores and deletes keyring secrets, each addressed by a service and account pair. The
 * three operations share one schema and one pattern: the texts become UTF-8 buffers that live
 * until the call returns, libsecret blocks until it has an answer, and a set GError goes through
 * failure() before the call's own result is looked at. In lookup() and remove(), a missing item is
 * reported as notFound, apart from a failure.
 */
#include "platform/libsecret/LibsecretService.h"

#include <libsecret/secret.h>

namespace platform::libsecret {

namespace {

// Items are matched by their two attributes alone, so items made by other tools for the same service and
// account (secret-tool, for one) are found as well.
const SecretSchema* schema()
{
    // Static because callers get a pointer to it. The entry with the null name ends the attribute
    // list.
    static const SecretSchema value = {
        "com.vendrigal.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

// Takes ownership of the error, which must not be null. The message is copied before the error is
// freed, and the caller must not touch the error afterwards.
SecretResult failure(GError* error)
{
    SecretResult result;
    result.outcome = SecretResult::Outcome::failure;
    result.errorCode = error->code;
    result.errorMessage = QString::fromUtf8(error->message);
    g_error_free(error);
    return result;
}

} // namespace

SecretResult LibsecretService::lookup(const QString& service, const QString& account)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    // The attributes go in as name and value pairs closed by a null pointer; without it libsecret
    // would read past the arguments. The returned value is owned here and needs an unref.
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
                                                            serviceText.constData(), "account",
                                                            accountText.constData(), nullptr);
    if (error)
        return failure(error);
    SecretResult result;
    // With no error set, null means that no item matched.
    if (!value) {
        result.outcome = SecretResult::Outcome::notFound;
        return result;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // The explicit length keeps a secret that contains zero bytes whole. The copy has to come
    // before the unref, which may free the bytes.
    result.secret = QByteArray(bytes, qsizetype(length));
    secret_value_unref(value);
    return result;
}

SecretResult LibsecretService::store(const QString& service, const QString& account, const QByteArray& secret)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    const QByteArray label = QStringLiteral("Vendrigal: %1").arg(account).toUtf8();
    SecretValue* value = secret_value_new(secret.constData(), gssize(secret.size()), "text/plain");
    GError* error = nullptr;
    // An item that already has these two attributes is updated, so storing twice does not leave
    // two items.
    secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr,
                                      &error, "service", serviceText.constData(), "account",
                                      accountText.constData(), nullptr);
    // Released before the error check, so that both ways out free it.
    secret_value_unref(value);
    if (error)
        return failure(error);
    return {};
}

SecretResult LibsecretService::remove(const QString& service, const QString& account)
{
    const QByteArray serviceText = service.toUtf8();
    const QByteArray accountText = account.toUtf8();
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                        serviceText.constData(), "account",
                                                        accountText.constData(), nullptr);
    if (error)
        return failure(error);
    SecretResult result;
    // False without an error means that nothing was there to remove.
    if (!removed)
        result.outcome = SecretResult::Outcome::notFound;
    return result;
}

} // namespace platform::libsecret
