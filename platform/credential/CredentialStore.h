// A place that keeps one small secret per account name: the desktop's secret store or a fallback.
#pragma once

#include <QString>

#include <memory>

class CredentialStore
{
public:
    enum class Result
    {
        Ok,
        NotFound,
        Unavailable, // the store did not answer: the caller may fall back to another one
    };

    virtual ~CredentialStore() = default;

    // For the one log line that says where a secret went.
    virtual QString storeName() const = 0;
    virtual Result write(const QString &account, const QString &secret) = 0;
    virtual Result read(const QString &account, QString *secret) = 0;
    // Ok also when there was nothing to remove.
    virtual Result remove(const QString &account) = 0;
};

// The desktop's Secret Service (GNOME Keyring, KWallet) over D-Bus; Unavailable without a session bus
// or a running service. libsecret is loaded on first use; where it cannot be, the store is Unavailable.
std::unique_ptr<CredentialStore> createSecretServiceStore();
// The same over another libsecret file (a library name or a path).
std::unique_ptr<CredentialStore> createSecretServiceStore(const QString &libraryFile);
