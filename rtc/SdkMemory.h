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

// A service of the start order, made ahead of the engine proxy. Its callers reach the fields through
// a reference, so it spells out what PELTO_SINGLETON gives the other services.
struct SdkMemory
{
    QString agoraLogPath;
    QString tencentLogPath;
    JoinCache joinCache;
    AVSDK::DevicePair currentMicrophone;
    AVSDK::DevicePair currentSpeaker;
    AVSDK::DevicePair currentCamera;
    AVSDK::VideoProfile videoProfile;
    bool agcEnabled = true;

    static SdkMemory &instance() { return *Singleton<SdkMemory>::instance(); }
    static SdkMemory *makeInstance() { return new SdkMemory; }
    // Back to the values of a fresh start (a start-up rerun, tests).
    static void reset();

private:
    SdkMemory() = default;
};
