/*
 * Sends a test request over one network line and turns the time from sending to success into a
 * signal level from 0 to 2. The constructor sends the first request at once; a failure sends
 * another until the retries are used up, and success or the last failure ends the thread's event
 * loop. Each attempt sets the start time anew, so the result of a retry leaves out the time lost
 * on failed attempts.
 */
#include "device/NetworkingTestThread.h"

#include "core/ActionLog.h"
#include "core/Clock.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QtDebug>

NetworkingTestThread::NetworkingTestThread(NETLINK_TYPE netLink, QObject *parent)
    : QThread(parent)
    , m_netLink(netLink)
{
    setObjectName(QStringLiteral("NetworkingTestThread_%1").arg(int(netLink)));
    sendRequest();
}

NetworkingTestThread::~NetworkingTestThread()
{
    abortRequest();
    quit();
    wait();
}

void NetworkingTestThread::abortRequest()
{
    if (m_reply) {
        // Cut off first, so that nothing the abort reports can reach the failure slot, which would
        // send the request again.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void NetworkingTestThread::sendRequest()
{
    // The holder of an ended request goes now, so retries do not pile them up.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    m_reply = StudentApis::instance()->testNetLink(this, m_netLink, m_timeoutMs);
    m_sentMs = Clock::program().nowMs();
    if (!m_reply)
        return;
    connect(m_reply.data(), &EntityNetworkReplyHolder::signal_onStart, this,
        &NetworkingTestThread::slot_onNetworkingTestStart);
    connect(m_reply.data(), &EntityNetworkReplyHolder::signal_onFinish, this,
        &NetworkingTestThread::slot_onNetworkingTestFinish);
    connect(m_reply.data(), &EntityNetworkReplyHolder::signal_onSuccess, this,
        &NetworkingTestThread::slot_onNetworkingTestSuccess);
    connect(m_reply.data(), &EntityNetworkReplyHolder::signal_onFailure, this,
        &NetworkingTestThread::slot_onNetworkingTestFailure);
}

void NetworkingTestThread::slot_onNetworkingTestStart()
{
    qInfo("slot_onNetworkingTestStart...");
}

void NetworkingTestThread::slot_onNetworkingTestFinish()
{
    qInfo("slot_onNetworkingTestFinish...");
}

void NetworkingTestThread::slot_onNetworkingTestSuccess()
{
    m_receivedMs = Clock::program().nowMs();
    const qint64 elapsed = qMax<qint64>(0, m_receivedMs - m_sentMs);
    // Whole steps of 300 ms, capped at 2: 299 ms gives 0, 450 ms gives 1, and 600 ms or more gives
    // 2.
    const int signalNum = int(qMin<qint64>(elapsed / kSignalStepMs, kWorstSignal));
    emit signal_currentNetworkDelay(m_netLink, signalNum);
    qInfo().noquote() << "currentNetLik:" << int(m_netLink) << "reciveTimestamp:" << m_receivedMs
                      << "sentTimestamp:" << m_sentMs;
    quit();
}

void NetworkingTestThread::slot_onNetworkingTestFailure()
{
    qWarning("slot_onNetworkingTestFailure...");
    ActionLog::instance()->actionError(QStringLiteral("networking_test_failure"),
        QStringLiteral("{currentNetLink:%1, URL:%2}").arg(int(m_netLink)).arg(getApiBaseUrlForNetLink(m_netLink)));
    // The event loop stays up between attempts. After the last failure no delay is emitted, and
    // only the thread's end tells a listener.
    if (m_retries < kMaxRetries) {
        ++m_retries;
        sendRequest();
        return;
    }
    quit();
}
