// A plain Paho asynchronous client for the MQTT benchmark: the baseline's two clients and the echo
// peer both sides of the benchmark talk to.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

class BarePahoClient
{
public:
    // Called on the library's thread with the topic and the payload.
    using Handler = std::function<void(const QByteArray &topic, const QByteArray &payload)>;

    explicit BarePahoClient(const QString &clientId);
    ~BarePahoClient();
    BarePahoClient(const BarePahoClient &) = delete;
    BarePahoClient &operator=(const BarePahoClient &) = delete;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Before connectTo(): at most this many publishes in flight (the library's own default otherwise), and room
    // for a thousand more to wait in the library.
    void setWindow(int inFlight) { m_window = inFlight; }
    // Before connectTo(): the user name and password it logs in with (none otherwise).
    void setCredentials(const QString &userName, const QString &password)
    {
        m_userName = userName.toUtf8();
        m_password = password.toUtf8();
    }
    // Both wait for the broker's answer, at most 10 s.
    bool connectTo(const QString &uri);
    bool subscribe(const QString &topic, int qos);
    // Queues a publish; false when the library refuses it.
    bool publish(const QByteArray &topic, const QByteArray &payload, int qos);
    // The same, counted in answered() once the broker has answered it.
    bool publishCounted(const QByteArray &topic, const QByteArray &payload, int qos);
    int answered() const { return m_answered.load(); }

private:
    static int onMessage(void *context, char *topicName, int topicLen, void *message);

    void *m_handle = nullptr;
    int m_window = 0;
    std::atomic<int> m_answered {0};
    QByteArray m_clientId;
    QByteArray m_userName;
    QByteArray m_password;
    Handler m_handler;
};
