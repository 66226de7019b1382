// Cancelling a booked lesson from its card or page once the student said yes: the request and what
// its answer means (cancelled, refused within two hours, or the network failed).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;

class LessonCancelRequest : public QObject
{
    Q_OBJECT
public:
    explicit LessonCancelRequest(QObject *parent);

    // Sends the cancellation of classId; one at a time, a newer one replaces a running one.
    void send(const QString &classId);
    EntityNetworkReplyHolder *request() const;

signals:
    void signal_cancelled();
    // The message for the student; refused: the server said no, and the cancel link is closed.
    void signal_failed(const QString &message, bool refused);

private:
    QPointer<EntityNetworkReplyHolder> m_request;
    // Set when the running cancellation was answered by the server, refusal or not.
    bool m_answered = false;
};
