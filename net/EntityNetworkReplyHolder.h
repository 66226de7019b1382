// What every REST call returns: judges the answer envelope and splits success from failure.
#pragma once

#include "net/BaseEntity.h"

#include <QObject>
#include <QString>

class NetWorkReplyHolder;

// Nothing is emitted before the event loop runs again, so a caller connects right after the call.
// One call ends in: signal_onStart, then signal_onRawSuccess + signal_onSuccess or signal_onFailure,
// then signal_onFinish; or signal_onFailure alone (transport error, refused certificate); or, for a
// time-out, signal_onFailure then signal_onAbort; or signal_onAbort. Receivers release the holder only
// by deferred deletion.
class EntityNetworkReplyHolder : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of holder (null for a canned answer).
    EntityNetworkReplyHolder(QObject *parent, NetWorkReplyHolder *holder);
    ~EntityNetworkReplyHolder() override;

    void abort();
    // Releases itself once the call has ended (finish, failure or abort).
    void setAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    bool isAutoDelete() const { return m_autoDelete; }
    // The answer is a plain document (a file's audio information), not the service's envelope: any answer
    // that arrives is a success, and no envelope is judged or reported as failed.
    void setPlainAnswer(bool plain) { m_plainAnswer = plain; }
    // The wrapped reply's URL; empty without a holder.
    QString getUrl() const;
    NetWorkReplyHolder *replyHolder() const { return m_holder; }

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onRawSuccess(const QString &response);
    void signal_onSuccess(const QString &response);
    void signal_onFailure(const BaseEntity &baseEntity);
    void signal_onAbort();

public slots:
    void slot_onStart();
    void slot_onFinish();
    void slot_onSuccess(const QString &response);
    void slot_onFailure(int errorCode);
    void slot_onAbort();

protected:
    void attachReplyHolder(NetWorkReplyHolder *holder);

private:
    void releaseIfAutoDelete();

    NetWorkReplyHolder *m_holder = nullptr;
    bool m_autoDelete = false;
    bool m_plainAnswer = false;
};
