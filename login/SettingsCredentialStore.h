// The store of last resort for a remembered login digest: the user settings file, readable by its owner only.
#pragma once

#include "platform/credential/CredentialStore.h"

class SettingsCredentialStore final : public CredentialStore
{
public:
    QString storeName() const override { return QStringLiteral("the user settings file"); }
    // account: one of the login digest keys of group "user".
    Result write(const QString &account, const QString &secret) override;
    Result read(const QString &account, QString *secret) override;
    Result remove(const QString &account) override;
};
