/*
 * Resolves a host name and reports the outcome by one signal, with an empty text when no IPv4
 * address was found. The pending lookup's id is kept, so that a newer call or the destructor can
 * abort it.
 */
#include "device/CNsLookup.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QtDebug>

namespace {

CNsLookup::Resolver &testResolver()
{
    static CNsLookup::Resolver resolver;
    return resolver;
}

} // namespace

CNsLookup::CNsLookup(QObject *parent)
    : QObject(parent)
{ }

CNsLookup::~CNsLookup()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

void CNsLookup::setResolverForTesting(Resolver resolver)
{
    testResolver() = std::move(resolver);
}

void CNsLookup::lookupHost(const QString &host)
{
    if (testResolver()) {
        const QString address = testResolver()(host);
        // Queued with this object as context: the answer comes from the event loop like a real
        // one, and is dropped if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, address] { emit signal_serverName(address); }, Qt::QueuedConnection);
        return;
    }
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    m_lookupId = QHostInfo::lookupHost(host, this, &CNsLookup::onLookedUp);
}

void CNsLookup::onLookedUp(const QHostInfo &info)
{
    m_lookupId = -1;
    QString address;
    for (const QHostAddress &candidate : info.addresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate.toString();
            break;
        }
    }
    if (address.isEmpty())
        qWarning().noquote()
            << QStringLiteral("CNsLookup: %1 not resolved: %2").arg(info.hostName(), info.errorString());
    emit signal_serverName(address);
}
