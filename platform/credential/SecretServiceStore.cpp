#include "platform/credential/CredentialStore.h"

#include <QLibrary>
#include <QtGlobal>

#include <functional>
#include <optional>

// libsecret's headers use "signals" as an identifier.
#undef signals
#include <libsecret/secret.h>

namespace {

// libsecret and the GLib object and I/O libraries below it are loaded the first time a login is
// remembered or read, not at every start of the program; the headers give only the types.
struct SecretLibrary
{
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) freePassword = nullptr;
    decltype(&g_error_free) freeError = nullptr;

    bool isLoaded() const { return store && lookup && clear && freePassword && freeError; }
};

SecretLibrary load(const QString &fileName)
{
    SecretLibrary lib;
    // Never unloaded: GLib keeps threads and types registered for the rest of the process.
    QLibrary library(fileName, 0);
    if (!library.load()) {
        qWarning("secret store: %s", qUtf8Printable(library.errorString()));
        return lib;
    }
    lib.store = reinterpret_cast<decltype(lib.store)>(library.resolve("secret_password_store_sync"));
    lib.lookup = reinterpret_cast<decltype(lib.lookup)>(library.resolve("secret_password_lookup_sync"));
    lib.clear = reinterpret_cast<decltype(lib.clear)>(library.resolve("secret_password_clear_sync"));
    lib.freePassword = reinterpret_cast<decltype(lib.freePassword)>(library.resolve("secret_password_free"));
    // Found through libsecret's own dependencies.
    lib.freeError = reinterpret_cast<decltype(lib.freeError)>(library.resolve("g_error_free"));
    if (!lib.isLoaded())
        qWarning("secret store: %s lacks a function it needs", qUtf8Printable(fileName));
    return lib;
}

const SecretLibrary &systemLibrary()
{
    static const SecretLibrary lib = load(QStringLiteral("secret-1"));
    return lib;
}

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

class SecretServiceStore final : public CredentialStore
{
public:
    explicit SecretServiceStore(std::function<const SecretLibrary &()> library)
        : m_library(std::move(library))
    { }

    QString storeName() const override { return QStringLiteral("the desktop secret store"); }

    Result write(const QString &account, const QString &secret) override
    {
        const SecretLibrary *lib = available();
        if (!lib)
            return Result::Unavailable;
        GError *error = nullptr;
        const QByteArray key = account.toUtf8();
        const QByteArray label = "pelto login: " + key;
        const QByteArray value = secret.toUtf8();
        const gboolean ok = lib->store(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.constData(),
            nullptr, &error, "account", key.constData(), nullptr);
        return ok ? Result::Ok : failed(*lib, error);
    }

    Result read(const QString &account, QString *secret) override
    {
        const SecretLibrary *lib = available();
        if (!lib)
            return Result::Unavailable;
        GError *error = nullptr;
        const QByteArray key = account.toUtf8();
        gchar *value = lib->lookup(schema(), nullptr, &error, "account", key.constData(), nullptr);
        if (error)
            return failed(*lib, error);
        if (!value)
            return Result::NotFound;
        if (secret)
            *secret = QString::fromUtf8(value);
        lib->freePassword(value);
        return Result::Ok;
    }

    Result remove(const QString &account) override
    {
        const SecretLibrary *lib = available();
        if (!lib)
            return Result::Unavailable;
        GError *error = nullptr;
        const QByteArray key = account.toUtf8();
        lib->clear(schema(), nullptr, &error, "account", key.constData(), nullptr);
        return error ? failed(*lib, error) : Result::Ok;
    }

private:
    // The library is loaded only where a bus could answer.
    const SecretLibrary *available() const
    {
        if (!sessionBusKnown())
            return nullptr;
        const SecretLibrary &lib = m_library();
        return lib.isLoaded() ? &lib : nullptr;
    }

    static Result failed(const SecretLibrary &lib, GError *error)
    {
        if (error) {
            qWarning("secret store: %s", error->message);
            lib.freeError(error);
        }
        return Result::Unavailable;
    }

    std::function<const SecretLibrary &()> m_library;
};

} // namespace

std::unique_ptr<CredentialStore> createSecretServiceStore()
{
    return std::make_unique<SecretServiceStore>(&systemLibrary);
}

std::unique_ptr<CredentialStore> createSecretServiceStore(const QString &libraryFile)
{
    auto lib = std::make_shared<std::optional<SecretLibrary>>();
    return std::make_unique<SecretServiceStore>([lib, libraryFile]() -> const SecretLibrary & {
        if (!*lib)
            *lib = load(libraryFile);
        return **lib;
    });
}
