// A helpdesk report on its way, as both helpdesk forms send it: the send through the class's chat,
// the wait for its delivery result and the failure toast. The form fills the report and, on
// delivery, clears and closes itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ClassChat;
struct HelpdeskTeacherEntiry;
class QTimer;
class QWidget;

class HelpdeskSubmission : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 15000;

    // The form shows the failure toast with its text and owns this piece.
    HelpdeskSubmission(QWidget *form, const QString &failureText);

    // The class's chat the report goes through; not owned. Without one a send fails at once.
    void setChat(ClassChat *chat);
    ClassChat *chat() const;
    int token() const { return m_token; }
    QTimer *timer() const { return m_timer; }

    // Writes the submit click line and sends; a send the dispatcher refused fails at once.
    void send(const HelpdeskTeacherEntiry &report);
    // Delivery of the pending report: true when token is it; the form then clears itself and
    // calls finishDelivered.
    bool isDelivered(int token);
    void finishDelivered();
    void deliveryFailed(int token, int errCode, const QString &errMsg);
    // No delivery result came for the pending report in time.
    void timedOut();

private:
    void showFailure();

    QWidget *m_form = nullptr;
    QPointer<ClassChat> m_chat;
    QString m_failureText;
    QTimer *m_timer = nullptr;
    int m_token = -1;
};
