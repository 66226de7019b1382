// The members of the running class as the messaging transports read them. The class roster implements
// it; a transport holds it through a guarded pointer, since the roster goes with its class window.
#pragma once

#include <QObject>
#include <QStringList>

class ClassRoster : public QObject
{
public:
    using QObject::QObject;

    // The uid of the user this program runs for.
    virtual QString currentUserUid() const = 0;
    // Every member's uid, the own one included, in roster order.
    virtual QStringList memberUids() const = 0;
};
