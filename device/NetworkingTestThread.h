// Times one test request of a network line, retrying a failed one, and reports the line's signal
// strength. A QThread whose own thread only runs an event loop until the probe is done; the
// requests and slots run on the thread that made it (the GUI thread).
#pragma once

#include <QMetaType>
#include <QPointer>
#include <QThread>

class BaseEntity;
class EntityNetworkReplyHolder;

// The network line, 0 to 4, shown as "Line 1" to "Line 5".
enum NETLINK_TYPE : int
{
    NETLINK_MAIN = 0,
    NETLINK_REGION_1 = 1,
    NETLINK_REGION_2 = 2,
    NETLINK_REGION_3 = 3,
    NETLINK_FIXED_ADDRESS = 4,
};
Q_DECLARE_METATYPE(NETLINK_TYPE)

class NetworkingTestThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int kRequestTimeoutMs = 2000;
    // Retries after the first failure: a line gets at most four requests.
    static constexpr int kMaxRetries = 3;
    static constexpr int kSignalStepMs = 300;
    static constexpr int kWorstSignal = 2;

    // Sends the first test request at once.
    NetworkingTestThread(NETLINK_TYPE netLink, QObject *parent);
    ~NetworkingTestThread() override;

    NETLINK_TYPE netLink() const { return m_netLink; }
    int requestTimeoutMs() const { return m_timeoutMs; }
    // Ends the request in flight, if any; nothing is reported for it.
    void abortRequest();

signals:
    void signal_currentNetworkDelay(NETLINK_TYPE _netLink, int signalNum);

public slots:
    void slot_onNetworkingTestStart();
    void slot_onNetworkingTestFinish();
    void slot_onNetworkingTestSuccess();
    void slot_onNetworkingTestFailure();

private:
    void sendRequest();

    NETLINK_TYPE m_netLink;
    QPointer<EntityNetworkReplyHolder> m_reply;
    qint64 m_sentMs = 0;
    qint64 m_receivedMs = 0;
    int m_timeoutMs = kRequestTimeoutMs;
    int m_retries = 0;
};
