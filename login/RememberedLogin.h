// The one credential a remembered login keeps: the password's MD5 digest, in the secret store or the settings file.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class CredentialStore;

class RememberedLogin
{
public:
    using StoreFactory = std::function<std::unique_ptr<CredentialStore>()>;

    // The desktop secret store to try first; the Secret Service by default. Tests hand in a fake.
    static void setSecretStoreFactory(StoreFactory factory);

    explicit RememberedLogin(bool isStudentRole);
    ~RememberedLogin();

    // Keeps the digest in the secret store, else in the settings file; the other place is cleared.
    void store(const QString &digest);
    // The kept digest, or an empty text.
    QString load();
    // Removes it from both places.
    void forget();

private:
    QString secretAccount() const;
    QString settingsKey() const;

    bool m_isStudent;
    std::unique_ptr<CredentialStore> m_secretStore;
    std::unique_ptr<CredentialStore> m_settingsStore;
};
