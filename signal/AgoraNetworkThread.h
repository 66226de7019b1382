// The thread the older signalling SDK's network loop would run on; that SDK is never started here.
#pragma once

#include <QThread>

class AgoraNetworkThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

protected:
    // Nothing to run: no signalling SDK instance exists in this program.
    void run() override { }
};
