// What the engine proxy remembers across engine switches: log paths, devices, profile, gain control
// and a join asked for during a switch. Touched on the GUI thread only.
#pragma once

#include "core/Singleton.h"
#include "rtc/ISDKEngine.h"

#include <QString>

class QWidget;

struct JoinCache
{
    bool valid = false;
    QString classId;
    int uid = 0;
    QWidget *localView = nullptr;
    QString key;

    void clear() { *this = JoinCache(); }
};

// A service of the start order, made ahead of the engine proxy.
class SdkMemory
{
    PELTO_SINGLETON(SdkMemory)

public:
    QString agoraLogPath;
    QString tencentLogPath;
    JoinCache joinCache;
    AVSDK::DevicePair currentMicrophone;
    AVSDK::DevicePair currentSpeaker;
    AVSDK::DevicePair currentCamera;
    AVSDK::VideoProfile videoProfile;
    bool agcEnabled = true;

    // Back to the values of a fresh start (a start-up rerun, tests).
    static void reset();

private:
    SdkMemory() = default;
};
