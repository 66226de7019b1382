// An in-memory secret store for tests: its entries outlive the store objects made from it.
#pragma once

#include "platform/credential/CredentialStore.h"

#include <QHash>

#include <memory>

namespace pelto::test {

// The state behind one or more stores. A test that keeps the pointer can plant or inspect secrets,
// or switch availability between calls, since the stores look here each time.
struct FakeCredentialEntries
{
    QHash<QString, QString> secrets;
    bool available = true; // false: every call answers Unavailable, as without a Secret Service
};

// Holds nothing but the shared entries; the pointer must not be null, because write, read and
// remove all dereference it.
class FakeCredentialStore final : public CredentialStore
{
public:
    explicit FakeCredentialStore(std::shared_ptr<FakeCredentialEntries> entries)
        : m_entries(std::move(entries))
    { }

    QString storeName() const override { return QStringLiteral("the fake secret store"); }
    Result write(const QString &account, const QString &secret) override
    {
        if (!m_entries->available)
            return Result::Unavailable;
        m_entries->secrets.insert(account, secret);
        return Result::Ok;
    }
    Result read(const QString &account, QString *secret) override
    {
        if (!m_entries->available)
            return Result::Unavailable;
        // Checking first tells a missing account from one with an empty secret, and leaves *secret
        // untouched when nothing is found.
        if (!m_entries->secrets.contains(account))
            return Result::NotFound;
        *secret = m_entries->secrets.value(account);
        return Result::Ok;
    }
    Result remove(const QString &account) override
    {
        if (!m_entries->available)
            return Result::Unavailable;
        // Removing an unknown account also answers Ok.
        m_entries->secrets.remove(account);
        return Result::Ok;
    }

private:
    std::shared_ptr<FakeCredentialEntries> m_entries;
};

} // namespace pelto::test
