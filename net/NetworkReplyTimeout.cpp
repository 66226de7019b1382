/*
 * Starts a one-shot timer for a running reply and emits timeout() only if that reply is still
 * running when the timer fires.
 */
#include "net/NetworkReplyTimeout.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>

NetworkReplyTimeout::NetworkReplyTimeout(QNetworkReply *reply, int msec)
    : QObject(reply)
{
    qInfo("timeout:init msec:%d", msec);
    if (reply && reply->isRunning()) {
        qInfo("timeout:start timer");
        QTimer::singleShot(msec, this, &NetworkReplyTimeout::onTimeout);
    }
}

QNetworkReply *NetworkReplyTimeout::reply() const
{
    // The constructor made the reply the parent, so no separate pointer is kept.
    return qobject_cast<QNetworkReply *>(parent());
}

void NetworkReplyTimeout::onTimeout()
{
    qInfo("timeout:onTimeout");
    QNetworkReply *watched = reply();
    if (watched && watched->isRunning()) {
        qInfo("timeout:reply is running, really timeout");
        emit timeout();
    }
}
