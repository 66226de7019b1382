#include "platform/credential/CredentialStore.h"

#include <QtGlobal>

// libsecret's headers use "signals" as an identifier.
#undef signals
#include <libsecret/secret.h>

namespace {

// One item per account; the account text already names the install root and the role.
const SecretSchema *schema()
{
    static const SecretSchema s = {"org.pelto.Login", SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}, 0, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

bool sessionBusKnown()
{
    // Without a bus address libsecret would try to auto-launch one, which a headless run must not do.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

CredentialStore::Result failed(GError *error)
{
    if (error) {
        qWarning("secret store: %s", error->message);
        g_error_free(error);
    }
    return CredentialStore::Result::Unavailable;
}

class SecretServiceStore final : public CredentialStore
{
public:
    QString storeName() const override { return QStringLiteral("the desktop secret store"); }

    Result write(const QString &account, const QString &secret) override
    {
        if (!sessionBusKnown())
            return Result::Unavailable;
        GError *error = nullptr;
        const QByteArray key = account.toUtf8();
        const QByteArray label = "pelto login: " + key;
        const QByteArray value = secret.toUtf8();
        const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
            value.constData(), nullptr, &error, "account", key.constData(), nullptr);
        return ok ? Result::Ok : failed(error);
    }

    Result read(const QString &account, QString *secret) override
    {
        if (!sessionBusKnown())
            return Result::Unavailable;
        GError *error = nullptr;
        const QByteArray key = account.toUtf8();
        gchar *value = secret_password_lookup_sync(schema(), nullptr, &error, "account", key.constData(), nullptr);
        if (error)
            return failed(error);
        if (!value)
            return Result::NotFound;
        if (secret)
            *secret = QString::fromUtf8(value);
        secret_password_free(value);
        return Result::Ok;
    }

    Result remove(const QString &account) override
    {
        if (!sessionBusKnown())
            return Result::Unavailable;
        GError *error = nullptr;
        const QByteArray key = account.toUtf8();
        secret_password_clear_sync(schema(), nullptr, &error, "account", key.constData(), nullptr);
        return error ? failed(error) : Result::Ok;
    }
};

} // namespace

std::unique_ptr<CredentialStore> createSecretServiceStore()
{
    return std::make_unique<SecretServiceStore>();
}
