/*
 * Pings one address several times in a row and emits a single result per run. The run occupies its
 * thread until the end, though events are processed during the pauses. The engine and the pause
 * are replaceable functions, to be set before the run starts.
 */
#include "device/NetworkSpeedTestThread.h"

#include "platform/ping/IPingEngine.h"
#include "platform/ping/LinuxPing.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QtDebug>

namespace {

// A monotonic timer, so a wait never ends early across midnight or a clock change.
void pauseWithEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// A count of zero or less becomes 1.
NetworkSpeedTestThread::NetworkSpeedTestThread(int pingCount, QObject *parent)
    : QObject(parent)
    , m_pingCount(qMax(1, pingCount))
    , m_engineFactory([] { return std::make_unique<LinuxPing>(); })
    , m_pause(&pauseWithEvents)
{ }

NetworkSpeedTestThread::~NetworkSpeedTestThread() = default;

int NetworkSpeedTestThread::meanOfAnswered(const QList<int> &answeredMs)
{
    if (answeredMs.isEmpty())
        return -1;
    qint64 sum = 0;
    for (int ms : answeredMs)
        sum += ms;
    // Whole milliseconds, rounded down: 10 and 11 give 10.
    return int(sum / answeredMs.size());
}

void NetworkSpeedTestThread::startTestSpeed()
{
    qInfo().noquote() << QStringLiteral("Start test speed ipaddress %1").arg(m_ipAddress);
    const std::unique_ptr<IPingEngine> engine = m_engineFactory();
    const QByteArray host = m_ipAddress.toLocal8Bit();
    // Only answered echoes count: a lost one says nothing about the round trip.
    QList<int> answered;
    // An interruption takes effect before the next echo, and the mean of the answers so far is
    // still emitted.
    for (int i = 0; i < m_pingCount && !QThread::currentThread()->isInterruptionRequested(); ++i) {
        PingReply reply;
        if (engine && engine->ping(host.constData(), &reply, m_echoTimeoutMs) && reply.roundTripMs >= 0)
            answered.append(reply.roundTripMs);
        // The pause also follows the last echo: four echoes with a 200 ms gap wait 800 ms in
        // total.
        if (m_pingCount > 1)
            m_pause(m_echoGapMs);
    }
    emit signal_networkQuality(meanOfAnswered(answered));
}
