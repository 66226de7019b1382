/*
 * Keeps each secret as a plain value under its account key in ConfigFile's user group, so the
 * group and key used by write, read and remove must stay the same.
 */
#include "login/SettingsCredentialStore.h"

#include "core/ConfigFile.h"

CredentialStore::Result SettingsCredentialStore::write(const QString &account, const QString &secret)
{
    // ConfigFile restricts the file to its owner after every write.
    ConfigFile::setValue(account, secret, ConfigKeys::kGroupUser);
    return Result::Ok;
}

CredentialStore::Result SettingsCredentialStore::read(const QString &account, QString *secret)
{
    const QString value = ConfigFile::getValue(account, QString(), ConfigKeys::kGroupUser).toString();
    // A missing key and a stored empty text both come out empty, so writing an empty secret later
    // reads as NotFound.
    if (value.isEmpty())
        return Result::NotFound;
    // A null pointer turns the call into a mere existence check; on NotFound the caller's text
    // stays untouched.
    if (secret)
        *secret = value;
    return Result::Ok;
}

CredentialStore::Result SettingsCredentialStore::remove(const QString &account)
{
    ConfigFile::removeValue(account, ConfigKeys::kGroupUser);
    return Result::Ok;
}
