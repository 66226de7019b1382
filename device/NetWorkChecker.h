// Turns the answer of an asynchronous host lookup into a reachable yes or no.
#pragma once

#include <QHostInfo>
#include <QObject>

class NetWorkChecker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void slot_onLookupHost(QHostInfo host);

signals:
    void signalLookUpHostResult(bool result);
};
