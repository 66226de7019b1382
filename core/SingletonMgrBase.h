// Base of the singleton managers: init() runs explicitly, in the start order.
#pragma once

#include <QObject>

class SingletonMgrBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SingletonMgrBase() override = default;

    // Looks up the managers above this one in the start order and starts work. Runs again when
    // start-up reruns in the same process.
    virtual void init() { }
};
