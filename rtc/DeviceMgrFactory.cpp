#include "rtc/DeviceMgrFactory.h"

#include "rtc/AgoraDeviceMgr.h"

AgoraDeviceMgr *DeviceMgrFactory(int type)
{
    // Made without an engine: they number lists and record, nothing more. Never destroyed, so
    // the registry can reach them until the process ends.
    switch (type) {
    case 1: {
        static AgoraDeviceMgr *const speaker = new SpeakerMgr;
        return speaker;
    }
    case 2: {
        static AgoraDeviceMgr *const microphone = new MicrophoneMgr;
        return microphone;
    }
    case 3: {
        static AgoraDeviceMgr *const camera = new CameraMgr;
        return camera;
    }
    default:
        return nullptr;
    }
}
