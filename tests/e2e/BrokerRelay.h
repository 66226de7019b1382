// A relay between member programs and the class's broker, on a thread of its own (the test's own waits for the
// members' answers do not run its event loop), and where the member programs started next connect.
#pragma once

#include "tests/support/TcpRelay.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QThread>

namespace e2e {

class RelayThread
{
public:
    ~RelayThread()
    {
        if (m_relay)
            QMetaObject::invokeMethod(
                m_relay, [this] { delete m_relay; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    bool start(quint16 targetPort)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        bool listening = false;
        QMetaObject::invokeMethod(
            m_context,
            [this, targetPort, &listening] {
                m_relay = new pelto::test::TcpRelay(QHostAddress::LocalHost, targetPort);
                listening = m_relay->listen();
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }
    quint16 port() const { return m_relay->port(); }
    // See TcpRelay: what the programs send stays in the relay while held.
    void holdFromClients(bool held)
    {
        QMetaObject::invokeMethod(
            m_relay, [this, held] { m_relay->holdFromClients(held); }, Qt::BlockingQueuedConnection);
    }
    // Every relayed connection breaks, as when a network path does.
    void cutAll()
    {
        QMetaObject::invokeMethod(
            m_relay, [this] { m_relay->cutAll(); }, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    pelto::test::TcpRelay *m_relay = nullptr;
};

// Points the member programs started from now on at the broker through this address.
inline void pointMembersAt(const QString &brokerUri)
{
    QSettings dev(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
    dev.setValue(QStringLiteral("mqtt"), brokerUri);
    dev.sync();
}

} // namespace e2e
