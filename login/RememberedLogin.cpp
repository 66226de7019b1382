/*
 * Keeps one role's login digest in a secret store when that works, and in the settings otherwise.
 * Loading tries the secret store first, and forgetting clears both places because the digest may
 * lie in either. The digest's form is checked both when storing and when loading, so a malformed
 * entry counts as missing.
 */
#include "login/RememberedLogin.h"

#include "core/ConfigFile.h"
#include "core/Paths.h"
#include "login/SettingsCredentialStore.h"
#include "platform/credential/CredentialStore.h"

namespace {

RememberedLogin::StoreFactory &storeFactory()
{
    static RememberedLogin::StoreFactory factory = [] { return createSecretServiceStore(); };
    return factory;
}

// Letters must be lower case: 32 characters of a to f and digits pass, while a digest written with
// A to F is refused.
bool isDigest(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return false;
    }
    return true;
}

} // namespace

void RememberedLogin::setSecretStoreFactory(StoreFactory factory)
{
    // An empty factory brings back the default. Objects already built keep the store they were
    // made with.
    storeFactory() = factory ? std::move(factory) : [] { return createSecretServiceStore(); };
}

RememberedLogin::RememberedLogin(bool isStudentRole)
    : m_isStudent(isStudentRole)
    , m_secretStore(storeFactory()())
    , m_settingsStore(std::make_unique<SettingsCredentialStore>())
{ }

RememberedLogin::~RememberedLogin() = default;

QString RememberedLogin::secretAccount() const
{
    // One entry per install root and role.
    return installRootDir() + (m_isStudent ? QStringLiteral("|student") : QStringLiteral("|teacher"));
}

QString RememberedLogin::settingsKey() const
{
    return m_isStudent ? ConfigKeys::kLoginDigestStudent : ConfigKeys::kLoginDigestTeacher;
}

void RememberedLogin::store(const QString &digest)
{
    // A refused text leaves an earlier entry in place.
    if (!isDigest(digest)) {
        qWarning("remembered login: not a password digest, nothing stored");
        return;
    }
    if (m_secretStore && m_secretStore->write(secretAccount(), digest) == CredentialStore::Result::Ok) {
        // The settings copy goes only once the secret store has reported success; a missing store
        // or a failed write falls through to the settings below.
        m_settingsStore->remove(settingsKey());
        qInfo("remembered login kept in %s", qUtf8Printable(m_secretStore->storeName()));
        return;
    }
    m_settingsStore->write(settingsKey(), digest);
    qInfo("remembered login kept in %s", qUtf8Printable(m_settingsStore->storeName()));
}

QString RememberedLogin::load()
{
    QString digest;
    if (m_secretStore && m_secretStore->read(secretAccount(), &digest) == CredentialStore::Result::Ok
        && isDigest(digest))
        return digest;
    // The failed or malformed read may have left text here, which must not mix with the settings'
    // answer.
    digest.clear();
    if (m_settingsStore->read(settingsKey(), &digest) == CredentialStore::Result::Ok && isDigest(digest))
        return digest;
    return QString();
}

void RememberedLogin::forget()
{
    if (m_secretStore)
        m_secretStore->remove(secretAccount());
    m_settingsStore->remove(settingsKey());
}
