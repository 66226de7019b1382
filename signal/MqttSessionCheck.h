// What a broker's "administrative action" stood for: asks the API server, with the session's cookie, whether the
// session the MQTT connection was made with still stands.
#pragma once

#include <QObject>
#include <QString>

class BaseEntity;

// Runs on the GUI thread. One question at a time: a new one, or cancel(), leaves the answer of the last unheard.
class MqttSessionCheck : public QObject
{
    Q_OBJECT

public:
    enum class Verdict
    {
        // The server answered with the class's information: the session stands.
        Stands,
        // The server's "please log in" (401): it ended the session.
        Ended,
        // Anything else (another code, a page that is not the service's answer, no answer at all) proves neither.
        Unknown,
    };
    Q_ENUM(Verdict)

    explicit MqttSessionCheck(QObject *parent = nullptr);

    void ask(const QString &classId);
    void cancel();
    bool isAsking() const { return m_asking; }

    // The verdict on a successful call's text, and on a failed call's record.
    static Verdict readSuccess(const QString &response);
    static Verdict readFailure(const BaseEntity &answer);

signals:
    // detail: what the server answered, for the log.
    void answered(MqttSessionCheck::Verdict verdict, const QString &detail);

private:
    void finish(quint64 question, Verdict verdict, const QString &detail);

    quint64 m_question = 0;
    bool m_asking = false;
};
