// A ping run: sends a fixed number of echoes to one IPv4 address and reports the mean round trip.
// A QObject its user moves into a thread of its own; one run per thread start.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class IPingEngine;

class NetworkSpeedTestThread : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString domainName READ domainName WRITE setDomainName)
    Q_PROPERTY(QString ipAddress READ ipAddress WRITE setIpAddress)
public:
    static constexpr unsigned kEchoTimeoutMs = 1500;
    static constexpr int kEchoGapMs = 200;

    using EngineFactory = std::function<std::unique_ptr<IPingEngine>()>;
    // Waits the given milliseconds while the thread's events are processed.
    using Pause = std::function<void(int ms)>;

    explicit NetworkSpeedTestThread(int pingCount, QObject *parent = nullptr);
    ~NetworkSpeedTestThread() override;

    QString domainName() const { return m_domainName; }
    void setDomainName(const QString &name) { m_domainName = name; }
    QString ipAddress() const { return m_ipAddress; }
    void setIpAddress(const QString &address) { m_ipAddress = address; }
    int pingCount() const { return m_pingCount; }

    // Tests replace the engine and the gap between echoes; the defaults are the system's.
    void setEngineFactory(EngineFactory factory) { m_engineFactory = std::move(factory); }
    void setPause(Pause pause) { m_pause = std::move(pause); }
    void setEchoTimeoutMs(unsigned ms) { m_echoTimeoutMs = ms; }
    unsigned echoTimeoutMs() const { return m_echoTimeoutMs; }
    void setEchoGapMs(int ms) { m_echoGapMs = ms; }
    int echoGapMs() const { return m_echoGapMs; }

    // The mean of the answered round trips; -1 when none was answered.
    static int meanOfAnswered(const QList<int> &answeredMs);

public slots:
    void startTestSpeed();

signals:
    void signal_networkQuality(int rtime);

private:
    QString m_domainName;
    QString m_ipAddress;
    int m_pingCount;
    unsigned m_echoTimeoutMs = kEchoTimeoutMs;
    int m_echoGapMs = kEchoGapMs;
    EngineFactory m_engineFactory;
    Pause m_pause;
};
