// Cancelling a booked lesson from its card or page: the question, the request and what its answer
// means (cancelled, refused within two hours, or the network failed), in the cards' dialogs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class EntityNetworkReplyHolder;
class QWidget;

class LessonCancelRequest : public QObject
{
    Q_OBJECT
public:
    // The cards' dialogs: the text and whether it asks yes or no. A handler replaces the dialog and
    // returns the answer (ignored for a message).
    using DialogHandler = std::function<bool(const QString &text, bool question)>;

    explicit LessonCancelRequest(QObject *parent);

    // The cancel link was clicked: within two hours (2) the student is told so; when it may be
    // cancelled (1) the student is asked, and a yes sends the cancellation.
    void onLinkClicked(int canCancel, const QString &classId, QWidget *dialogParent, const DialogHandler &handler);
    // A message with one button in the cards' font.
    static void showMessage(const QString &text, QWidget *dialogParent, const DialogHandler &handler);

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
