// The single-shot timer behind one request's time-out; a child of the reply it watches.
#pragma once

#include <QObject>

class QNetworkReply;
class QTimer;

class NetworkReplyTimeout : public QObject
{
    Q_OBJECT
public:
    NetworkReplyTimeout(QNetworkReply *reply, int msec);

signals:
    void timeout();

public slots:
    void onTimeout();

private:
    QNetworkReply *reply() const;
};
