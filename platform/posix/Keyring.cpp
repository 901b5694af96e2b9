/*
 * Stores, looks up and forgets passwords in the desktop's Secret Service through libsecret's
 * synchronous calls, each item keyed by address and user under a schema of its own. Every call
 * turns a GError into a message through taken, which also frees it. Reachability is tested with a
 * look-up whose error, not its result, shows whether the service answered.
 */
#include "platform/Keyring.h"

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QByteArray>

namespace {

// The items' kind in the Secret Service, so that other programs' passwords are never matched.
const SecretSchema &passwordSchema()
{
    // With SECRET_SCHEMA_NONE the schema's name is part of every match; the attribute list ends
    // with a null name, and the trailing zeros fill libsecret's reserved fields.
    static const SecretSchema schema = {"io.github.tavorine.Tavorine.Password",
                                        SECRET_SCHEMA_NONE,
                                        {{"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return schema;
}

// Takes a GError over, giving its message and freeing it.
QString taken(GError *error)
{
    // The message is copied before the error is freed, because it points into the error.
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return QStringLiteral("The keyring did not answer: %1").arg(message);
}

} // namespace

bool SystemKeyring::reachable()
{
    // A look-up that matches nothing goes all the way to the service and unlocks nothing.
    return lookUp(QString(), QString()).status != Found::Unreachable;
}

QString SystemKeyring::store(const QString &address, const QString &user, const QString &password)
{
    const QByteArray addressBytes = address.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray label = QStringLiteral("Tavorine: %1 at %2").arg(user, address).toUtf8();
    const QByteArray secret = password.toUtf8();
    GError *error = nullptr;
    // The item goes into the default collection; a second store with the same address and user
    // updates that item rather than adding another.
    secret_password_store_sync(&passwordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(),
                               nullptr, &error, "address", addressBytes.constData(), "user", userBytes.constData(),
                               nullptr);
    return error ? taken(error) : QString();
}

Keyring::Found SystemKeyring::lookUp(const QString &address, const QString &user)
{
    const QByteArray addressBytes = address.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    GError *error = nullptr;
    // With no error and no match, the secret is null, and found is returned as it was constructed.
    gchar *secret = secret_password_lookup_sync(&passwordSchema(), nullptr, &error, "address",
                                                addressBytes.constData(), "user", userBytes.constData(), nullptr);
    Found found;
    if (error) {
        found.status = Found::Unreachable;
        found.error = taken(error);
    } else if (secret) {
        found.status = Found::Password;
        found.password = QString::fromUtf8(secret);
    }
    secret_password_free(secret);
    return found;
}

QString SystemKeyring::forget(const QString &address, const QString &user)
{
    const QByteArray addressBytes = address.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    GError *error = nullptr;
    // Clearing an item that is not there is not an error here: only a GError produces a message.
    secret_password_clear_sync(&passwordSchema(), nullptr, &error, "address", addressBytes.constData(), "user",
                               userBytes.constData(), nullptr);
    return error ? taken(error) : QString();
}
