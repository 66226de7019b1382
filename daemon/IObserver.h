// Told about the state of the connection to the main program.
#pragma once

class IObserver
{
public:
    virtual ~IObserver() = default;

    // Called on the main thread each time the connection to the main program is made.
    virtual void onConnected() = 0;
    // Reserved; nothing calls it.
    virtual void onDisconnected() { }
};
