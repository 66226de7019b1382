// One A-record lookup of a host name, answered by a signal with the first address found.
#pragma once

#include <QObject>

#include <functional>

class QHostInfo;

class CNsLookup : public QObject
{
    Q_OBJECT
public:
    // Answers a name with an address, or an empty text when it cannot be resolved.
    using Resolver = std::function<QString(const QString &host)>;

    explicit CNsLookup(QObject *parent = nullptr);
    ~CNsLookup() override;

    // Starts the lookup; signal_serverName follows from the event loop, never from inside this call.
    void lookupHost(const QString &host);

    // Tests answer lookups without the system resolver; an empty function restores it.
    static void setResolverForTesting(Resolver resolver);

signals:
    void signal_serverName(QString address);

private:
    void onLookedUp(const QHostInfo &info);

    int m_lookupId = -1;
};
